// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliJson.h"
#include "CliMasterList.h"
#include "Commands.h"

#include "core/common/FileMessages.h"
#include "core/common/Paths.h"
#include "core/identify/IdentifyRom.h"

namespace vexmire::cli {

// Identifies each ROM image named and prints what was found, as tab-separated lines or as one JSON
// document. The master list is loaded once and shared by the lookups for all images, together with
// one content lookup that gathers notes along the way. An image that is not recognised is a
// result, not an error, so the command still ends with Done.
int runIdentify(CliContext &context, const CommandCall &call)
{
    const QStringList &args = call.positional();
    if (args.isEmpty() || anyEmpty(args))
        return context.usage(QStringLiteral("identify takes one or more ROM images."));
    const auto masterList = loadMasterList(context);
    if (!masterList)
        return Failed;

    const bool json = call.isSet(QStringLiteral("json"));
    QJsonArray images;
    // Declared outside the loop and before lookup, which is given its address and so must not
    // outlive it.
    ContentLookup content(context.programFolder());
    const RomLookup lookup(*masterList, &content);
    for (const QString &arg : args) {
        // A fresh entry for each image, so no field of the previous one can show up in this
        // result.
        GameEntry entry;
        const RomMatch match = IdentifyRom(absoluteFromWorkingFolder(arg), entry, lookup);
        const bool recognised = isRecognised(entry);
        if (json) {
            images.append(QJsonObject {
                { QStringLiteral("recognised"), recognised },
                { QStringLiteral("matched_by"), matchedBy(recognised, match.matchedBy) },
                { QStringLiteral("menu_entry"), entry.MenuEntry.trimmed() },
                { QStringLiteral("rom_name"), entry.ROMName.trimmed() },
                { QStringLiteral("bankswitching"), entry.Bankswitching.trimmed() },
                { QStringLiteral("startup"), entry.Startup.trimmed() },
                { QStringLiteral("rom_image"), entry.ROMFileName.trimmed() },
            });
            continue;
        }
        const QStringList line{
            recognised ? QStringLiteral("recognised") : QStringLiteral("unrecognised"),
            escapeControls(entry.MenuEntry.trimmed()),
            escapeControls(entry.ROMName.trimmed()),
            escapeControls(entry.Bankswitching.trimmed()),
            escapeControls(entry.Startup.trimmed()),
            escapeControls(entry.ROMFileName.trimmed()),
        };
        context.out() << line.join(u'\t') << '\n';
    }
    // Reported after the loop, so the notes cover all the images at once.
    informContentNotes(context, content);
    if (json)
        return writeJson(context, { { QStringLiteral("images"), images } });
    return Done;
}

} // namespace vexmire::cli
