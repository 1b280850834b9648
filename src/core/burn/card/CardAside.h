// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/plan/BurnPlan.h"

#include "core/common/Result.h"

#include <QHash>
#include <QString>

namespace vexmire {

// The hidden folder ".vexmire-aside" of a destination, where a burn keeps the sources that
// lie where it deletes: moved there on the card itself (a rename, so no copy can be cut and
// nothing leaves the card), with a list of where each came from that is written and
// flushed before the first move. A burn that stops leaves the folder; the next burn puts
// every file back before it looks at the card.
class CardAside
{
public:
    static QString folderName() { return QStringLiteral(".vexmire-aside"); }
    static QString listName() { return QStringLiteral("moved.list"); }

    explicit CardAside(const QString &destination);

    // Writes and flushes the list, then moves each card file aside. On a failure the files
    // moved so far go back and the failure is returned; the card is then as it was.
    Status moveAside(const QList<EndangeredSource> &sources);

    // Where the burn reads the source now: in the folder when it was moved, else itself.
    QString sourceFor(const QString &source) const { return m_moved.value(source, source); }
    bool isEmpty() const { return m_moved.isEmpty(); }

    // Once every copy is made and flushed: removes the moved files and the folder.
    Status remove();

    // After a burn that stopped part-way: every moved file back where it came from. The
    // text to add to the burn's message, saying where the files are.
    QString putBack();

private:
    QString m_destination;
    QString m_folder;
    QHash<QString, QString> m_moved; // source -> its file in the folder
    QHash<QString, QString> m_cardFileOf; // file in the folder -> where it came from
};

// Finds the folder left by a burn that stopped, puts every file it lists back where it
// came from (replacing what stands there: only a copy that burn was making) and removes
// it. Returns the note that says so, empty when there was no such folder; a failure names
// the file that could not be put back.
Expected<QString> putBackLeftAside(const QString &destination);

// Whether a stopped burn's list names a file that the next burn would put back: the card
// of that burn, whatever else it lacks.
bool holdsFilesLeftAside(const QString &destination);

// What a check of the card says of a folder left by a burn that stopped, changing nothing:
// how many files it holds and where they came from; empty when there is none.
QString leftAsideReport(const QString &destination);

} // namespace vexmire
