// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MasterList.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace vexmire {

class ContentLookup;

// What identification consults: the master list, and, for an image whose name it does not
// know, the DAT files of one command (nullptr: the name alone, as always).
struct RomLookup
{
    RomLookup(const MasterList &list, ContentLookup *dats = nullptr)
        : masterList(list)
        , content(dats)
    { }

    const MasterList &masterList;
    ContentLookup *content;
};

enum class MatchedBy { Nothing, Name, Content };

// "name", "content", or the empty text for an image no line matched.
QString matchedByText(MatchedBy matchedBy);

// How an image matched a master-list line.
struct RomMatch
{
    std::optional<MasterListLine> line; // the line that matched, none for no match
    MatchedBy matchedBy = MatchedBy::Nothing;
    QString contentName; // Content: the name whose key matched (the DAT rom's, tags perhaps gone)
    QString datRomName; // Content: the rom's name as the DAT gives it

    // The name the entry's ROMName comes from: contentName, else the image's base name.
    QStringView name(const QString &path) const;
};

// The one lookup every command makes. First the image's base name, as the master list has
// always been consulted; when no line has it and the lookup has DAT files, the roms that
// the image's size, CRC-32 and SHA-1 make it, in the DATs' order: the first rom whose base
// name, or that name without its bracketed tags, is a key of the master list gives the line.
RomMatch matchRom(const QString &path, const RomLookup &lookup);

// The name without its bracketed tags: every "(...)" and "[...]" group and the spaces around
// it go, one space staying where text is on both sides. "Skyrace (World) (Rev 1)" gives
// "Skyrace".
QString withoutBracketedTags(QStringView name);

} // namespace vexmire
