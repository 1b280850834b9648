// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/plan/BurnPlan.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace vexmire {

// The card's files of one folder by the name a target gives: as written, else ignoring
// letter case, as the device finds them, the first in listing order of several spellings
// (the files come in that order).
class CardSpellings
{
public:
    explicit CardSpellings(const QList<StaleFile> &files);

    // The index of the file that is this target; -1 when there is none.
    qsizetype find(const QString &name);

private:
    void gatherUpper();

    const QList<StaleFile> &m_files;
    QHash<QString, qsizetype> m_exact;
    QHash<QString, qsizetype> m_upper;
    bool m_upperGathered = false;
};

// Which of the card's listed files (or its menu file) a source is, as the card resolves
// names: by the system's identity of the file, or by its path. A path reaches a card file
// when its folder is one of the four folders and its name is that file's; a spelling that
// the folder does not list, yet that exists, is one the folder resolved ignoring letter
// case (FAT, exFAT, a case-folding folder), while on a folder that tells letter case apart
// only the spelling listed names the file. FUSE drivers give each spelling its own inode,
// so identity alone does not tell.
class SourcesOnCard
{
public:
    explicit SourcesOnCard(const BurnPlan &plan);

    // The path of the card file (as listed in the plan) that this source is, or that holds
    // it when it is a member of an archive; empty when it is none of them.
    QString cardFileOf(const CardFileCopy &copy);

private:
    struct Folder
    {
        int slot = 0; // the folder's index in the plan; FolderCount: the destination (its menu file)
        QString canonical;
    };

    QString byPath(const QString &path);
    int folderOf(const QString &parent);
    bool resolvesTo(const QString &canonical, const QString &folder);
    const QSet<QString> &namesIn(const QString &folder);

    QList<Folder> m_folders;
    QSet<quint64> m_devices; // of the card's folders
    QHash<QPair<quint64, quint64>, QString> m_byIdentity;
    QList<QHash<QString, QString>> m_byName; // per folder: listed name -> path
    QList<QHash<QString, QString>> m_byUpperName;
    QList<QSet<QString>> m_listedNames; // per folder: every entry's name, links and folders too
    QHash<QString, int> m_folderOfParent;
    QHash<QString, QSet<QString>> m_listings;
};

} // namespace vexmire
