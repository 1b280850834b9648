#pragma once

#include "FileIdentity.h"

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
};

// A file that the burn deletes.
struct StaleFile
{
    QString path;
    FileIdentity identity;
};

// One of "BANKING", "STARTUP", "GAMES", "MANUALS" in the destination.
struct CardFolder
{
    QString name;
    QString path; // the destination's folder of that name, found ignoring letter case
    bool exists = false;
    QList<StaleFile> staleFiles; // what the preparation deletes: the folder's listed files
    QList<CardFileCopy> copies; // in the order they are made
};

// Everything a burn will do, worked out and checked before anything is touched.
struct BurnPlan
{
    static constexpr int FolderCount = 4;

    QString destination; // ends with the separator
    QString menuFile; // "MENU.VXM" in the destination, found ignoring letter case
    bool menuFileExists = false;
    FileIdentity oldMenuFile;
    QByteArray menuBytes;
    std::array<CardFolder, FolderCount> folders;
    // Sources that lie where the burn deletes (in the four folders, or the menu file
    // itself): they are copied aside before anything is deleted.
    QStringList endangeredSources;

    qsizetype copyCount() const
    {
        qsizetype count = 0;
        for (const CardFolder &folder : folders)
            count += folder.copies.size();
        return count;
    }
};

} // namespace vexmire
