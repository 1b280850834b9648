// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture for src/CheckLayerIncludes.cmake: a core file that reaches above its layer.
#include "Reaching.h"
#include "core/common/Paths.h"
#include "gui/app/Module1.h"
#include "../../gui/common/DialogSeam.h"
#include <QString>
#include <QtCore/QList>
#include <QtWidgets/QWidget>
#include <QColor>
#include <vector>
