// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/burn/card/CardRecord.h"

#include "core/common/FileIdentity.h"
#include "core/common/Result.h"
#include "core/definition/GameTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace vexmire {

// One file that the burn copies into one of the four folders.
struct CardFileCopy
{
    QString source;
    QString target;
    FileIdentity identity; // of the source
    int entry = -1; // index of the table entry it is copied for; -1 for a module file
    bool keep = false; // an update found the target already right: it is not copied
    // The source is the very card file its target names: kept where it lies, by the burn
    // too, and neither moved aside, deleted nor copied onto itself.
    bool inPlace = false;
    // For the card's record, of a kept file: its source as seen before the comparison, and
    // the card file as it was found.
    SourceIdentity sourceSeen {};
    CardFileStamp cardSeen {};
    // The source as the checks saw it, from the same look as `identity`; not known for a
    // member of an archive. An update's record lookup needs no second look at the source.
    SourceIdentity sourceChecked {};
    // The card's file (as its folder lists it, or the menu file) that the source is or lies
    // in as a member of an archive; empty when the source lies elsewhere.
    QString sourceOnCard {};
};

// A file that the burn deletes.
struct StaleFile
{
    QString path; // for messages: a name that is not valid UTF-8 shows its odd bytes as \xNN
    // Looked at only where a source may be this very file (its folder lies on a device that
    // holds sources); all zero otherwise, or when it cannot be looked at.
    FileIdentity identity;
    QByteArray nativePath; // the path as the system stores it: what is deleted
    bool isLink = false; // a link to a file: the link itself goes, never what it leads to
};

// An entry of one of the four folders that is not a plain file: a folder, a link, a named
// pipe, a device, a socket. The burn leaves them alone, and refuses one at a target name.
struct CardEntry
{
    QString path;
    QString kind; // "a folder", "a symbolic link", "a named pipe", ...
};

// A source that the burn's deletions would destroy, and the card's file that holds it (the
// source itself, what a link among the sources leads to, or the archive it is a member of).
struct EndangeredSource
{
    QString source;
    QString cardFile;
};

// One of "BANKING", "STARTUP", "GAMES", "MANUALS" in the destination.
struct CardFolder
{
    QString name;
    QString path; // the destination's folder of that name, found ignoring letter case
    bool exists = false;
    QList<StaleFile> staleFiles; // what the preparation deletes: the folder's listed files
    QList<CardEntry> otherEntries; // what it leaves alone
    QList<CardFileCopy> copies; // in the order they are made
};

// What the plan is for: a burn writes the card; a check only reads it, so a write-protected
// card can still be checked.
enum class CardAccess { Write, ReadOnly };

// Everything a burn will do, worked out and checked before anything is touched.
struct BurnPlan
{
    static constexpr int FolderCount = 4;
    // The folders in the order the burn prepares and fills them.
    enum FolderIndex { Banking, Startup, Games, Manuals };

    QString destination; // ends with the separator
    CardAccess access = CardAccess::Write;
    QString menuFile; // "MENU.VXM" in the destination, found ignoring letter case
    bool menuFileExists = false;
    FileIdentity oldMenuFile;
    QByteArray menuBytes;
    bool menuKept = false; // an update found the menu file already right: it is not rewritten
    std::array<CardFolder, FolderCount> folders;
    // Sources that lie where the burn deletes or writes (in the four folders, or the menu
    // file itself): they are moved aside on the card before anything is deleted. A source
    // that is its own target's file is not among them: it stays, kept.
    QList<EndangeredSource> endangeredSources;

    qsizetype copyCount() const
    {
        qsizetype count = 0;
        for (const CardFolder &folder : folders)
            count += folder.copies.size();
        return count;
    }
};

// Works out the burn of the table into the destination (which ends with the separator):
// the destination's menu file and folders, the copies in the order they are made, the
// files each folder's preparation deletes and the sources that lie where it deletes, with
// every check of BurnChecks.h run in order on the way. The first failure is returned,
// naming the entries or files concerned. Nothing is written.
Expected<BurnPlan> planBurn(const GameTable &table, const QString &destination, const QString &appFolder);

// The same without the checks of the volume (room, file sizes FAT can hold): what a burn
// would leave on the card, for comparing the card with it.
Expected<BurnPlan> planCardLayout(const GameTable &table, const QString &destination,
    const QString &appFolder, CardAccess access = CardAccess::Write);

} // namespace vexmire
