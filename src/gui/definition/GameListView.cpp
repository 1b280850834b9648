// SPDX-License-Identifier: GPL-3.0-or-later
#include "GameListView.h"

#include "core/definition/GameTable.h"

#include <QAbstractListModel>

namespace vexmire::gui {

// Shows a game table as a flat list through a model that holds only a reference to it. Painting
// asks the model for each line's menu text, so a changed table needs refresh(), which resets the
// model and with it the selection. Row numbers are table indexes throughout.
class GameListModel : public QAbstractListModel
{
public:
    GameListModel(const GameTable &table, QObject *parent)
        : QAbstractListModel(parent)
        , m_table(table)
    { }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: a valid parent is itself a line and has no children.
        return parent.isValid() ? 0 : m_table.GameCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The table may have changed before refresh() was called: a line past its end is blank.
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= m_table.GameCount())
            return QVariant();
        return m_table.Games.at(index.row()).MenuEntry.raw();
    }

    void refresh()
    {
        beginResetModel();
        endResetModel();
    }

private:
    // Not a copy: the table must outlive the view, and its owner may assign new contents to it in
    // place.
    const GameTable &m_table;
};

GameListView::GameListView(const GameTable &table, QWidget *parent)
    : QListView(parent)
    , m_model(new GameListModel(table, this))
{
    setModel(m_model);
    // Connected after setModel(), which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &GameListView::selectedLineChanged);
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT lineDoubleClicked();
    });
}

void GameListView::refresh()
{
    m_model->refresh();
}

int GameListView::count() const
{
    return m_model->rowCount();
}

QString GameListView::lineText(int row) const
{
    // A row outside the table gives an invalid index and so an empty text.
    return m_model->index(row).data().toString();
}

QRect GameListView::lineRect(int row) const
{
    // In the viewport's coordinates, so it shifts as the list scrolls.
    return visualRect(m_model->index(row));
}

int GameListView::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void GameListView::setCurrentRow(int row, QItemSelectionModel::SelectionFlags flags)
{
    selectionModel()->setCurrentIndex(m_model->index(row), flags);
}

void GameListView::scrollToRow(int row, ScrollHint hint)
{
    scrollTo(m_model->index(row), hint);
}

} // namespace vexmire::gui
