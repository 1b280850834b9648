// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QMdiArea;

namespace vexmire::gui {

class DefinitionView;
class frmText;

// Add all: every recognised ROM image of the folder of a picked file appended to the window's
// table, then its list rebuilt. A cancelled dialog or progress changes nothing.
void runAddAllCommand(DefinitionView &window);

// ROM images dropped on a window: the recognised ones appended in the order given, as Add all
// appends a folder's, then one message naming those the master list does not know.
void runAddImagesCommand(DefinitionView &window, const QStringList &images);

// Scan: the report on the folder of a picked file, shown in the workspace's report window
// (created when it is not open). A cancelled dialog or progress shows no report.
void runScanCommand(QMdiArea &workspace);

// The workspace's report window, created when it is not open, shown and made active.
frmText *showReportWindow(QMdiArea &workspace);

// The workspace's open report window, or nullptr.
frmText *reportWindow(const QMdiArea &workspace);

} // namespace vexmire::gui
