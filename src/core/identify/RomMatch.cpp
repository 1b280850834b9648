// SPDX-License-Identifier: GPL-3.0-or-later
#include "RomMatch.h"

#include "IdentifyRom.h"

#include "dat/ContentLookup.h"

#include <algorithm>

namespace vexmire {

namespace {

// A DAT names a rom inside its game's folder with either separator, whatever the system.
QStringView datFileName(QStringView romName)
{
    // lastIndexOf gives -1 for a separator that is absent, so a name without one starts at 0 and
    // comes back whole; "set\disk/a.bin" is cut after the later of the two and gives "a.bin".
    const qsizetype separator = std::max(romName.lastIndexOf(u'/'), romName.lastIndexOf(u'\\'));
    return romName.sliced(separator + 1);
}

} // namespace

QString matchedByText(MatchedBy matchedBy)
{
    switch (matchedBy) {
    case MatchedBy::Name:
        return QStringLiteral("name");
    case MatchedBy::Content:
        return QStringLiteral("content");
    case MatchedBy::Nothing:
        break;
    }
    return QString();
}

// In the Content case the view points into contentName, so it is good only while this match lives
// and contentName is left unchanged.
QStringView RomMatch::name(const QString &path) const
{
    return matchedBy == MatchedBy::Content ? QStringView(contentName) : romBaseNameView(path);
}

// Copies the name character by character and jumps over each group, with `gap` remembering that
// one was dropped. "Skyrace (World) (Rev 1).bin" gives "Skyrace.bin": no space goes before a dot.
QString withoutBracketedTags(QStringView name)
{
    QString kept;
    kept.reserve(name.size());
    bool gap = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'(' || c == u'[') {
            // The first closing bracket of the same kind ends the group, so groups do not nest: "X
            // (a (b) c)" gives "X c)". An opening bracket that is never closed is kept as an
            // ordinary character.
            const qsizetype close = name.indexOf(c == u'(' ? u')' : u']', i + 1);
            if (close >= 0) {
                while (kept.endsWith(u' '))
                    kept.chop(1);
                gap = true;
                i = close;
                continue;
            }
        }
        if (c == u' ' && gap)
            continue;
        // The space is added only once another character follows, so a tag at the start or the end
        // leaves no stray space behind.
        if (gap && !kept.isEmpty() && c != u'.')
            kept += u' ';
        gap = false;
        kept += c;
    }
    return kept;
}

RomMatch matchRom(const QString &path, const RomLookup &lookup)
{
    RomMatch match;
    match.line = lookup.masterList.find(romBaseNameView(path));
    if (match.line) {
        match.matchedBy = MatchedBy::Name;
        return match;
    }
    if (!lookup.content)
        return match;
    for (const DatRom *rom : lookup.content->romsOf(path)) {
        const QStringView fileName = datFileName(rom->name);
        const QStringView baseName = romBaseNameView(fileName);
        // The tags go from the whole name, so that a dot inside one ("(v1.1)") does not cut it.
        const QString untagged = withoutBracketedTags(fileName);
        for (const QStringView name : { baseName, romBaseNameView(untagged) }) {
            if (name.isEmpty())
                continue;
            match.line = lookup.masterList.find(name);
            if (match.line) {
                match.matchedBy = MatchedBy::Content;
                // This has to be a copy, since `name` may be a view into `untagged`, which is gone
                // after this iteration.
                match.contentName = name.toString();
                match.datRomName = rom->name;
                return match;
            }
        }
    }
    return match;
}

} // namespace vexmire
