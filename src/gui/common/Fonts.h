// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace vexmire::gui {

// Asked for by name with a style hint, so that a metric-compatible font stands in where
// the named one is not installed.
QFont courierNewFont(qreal pointSize);
QFont msSansSerifFont(qreal pointSize);

} // namespace vexmire::gui
