// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QItemSelectionModel>
#include <QListView>

namespace vexmire {
struct GameTable;
}

namespace vexmire::gui {

class GameListModel;

// The lines of a definition window: each shows its entry's whole menu text field. The lines
// are read from the table as they are painted, so a full definition holds no second copy of
// its menu texts and shows at once; refresh() after the table changes.
class GameListView : public QListView
{
    Q_OBJECT

public:
    GameListView(const GameTable &table, QWidget *parent = nullptr);

    // Takes up the table's lines anew; the selection is cleared.
    void refresh();

    int count() const;
    QString lineText(int row) const;
    QRect lineRect(int row) const;
    // The selected line, or -1.
    int selectedRow() const;
    void setCurrentRow(int row, QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect);
    void scrollToRow(int row, ScrollHint hint = EnsureVisible);

Q_SIGNALS:
    // By the user or by setCurrentRow(); refresh() clears the selection without it.
    void selectedLineChanged();
    void lineDoubleClicked();

private:
    GameListModel *m_model;
};

} // namespace vexmire::gui
