// SPDX-License-Identifier: GPL-3.0-or-later
#include "EntryOptions.h"

#include "CliMasterList.h"
#include "CommandTable.h"

#include "core/archive/ArchivePath.h"
#include "core/common/FileMessages.h"
#include "core/common/FixedField.h"
#include "core/common/Paths.h"
#include "core/common/TextCodec.h"
#include "core/definition/DefinitionFile.h"
#include "core/editor/EditedFields.h"
#include "core/editor/EntryChecks.h"
#include "core/identify/IdentifyRom.h"
#include "core/identify/PickedRom.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmire::cli {

namespace {

// A path option as the "..." buttons take it: trimmed, made absolute; empty chooses nothing.
QString chosenPath(const QString &value)
{
    const QString trimmed = TrimField(value);
    return trimmed.isEmpty() ? QString() : absoluteFromWorkingFolder(trimmed);
}

// Why the path names no file that can be read, or nothing when it names one. A path into an
// archive is as readable as its archive. Opened without waiting, so that a FIFO cannot hang.
QString unreadableReason(const QString &path)
{
    const auto inArchive = splitArchivePath(path);
    const QByteArray native = QFile::encodeName(inArchive ? inArchive->archive : path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    struct stat info {};
    const bool plain = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (plain)
        return QString();
    return S_ISDIR(info.st_mode) ? QStringLiteral("It is a folder") : QStringLiteral("It is no plain file");
}

void notePathUnreadable(CliContext &context, const QString &option, const QString &path)
{
    if (path.isEmpty())
        return;
    if (const QString reason = unreadableReason(path); !reason.isEmpty())
        context.inform(QStringLiteral("--%1 names no file that can be read: \"%2\" (%3). The entry holds the path "
                                      "all the same.")
                           .arg(option, escapeControls(path), reason));
}

// A typed text the stored field cannot show whole: cut to its width, or holding a character
// that MENU.VXM, one Windows-1252 byte per character, writes as "?".
void noteStoredText(CliContext &context, const QString &option, const QString &typed, const FixedField &stored)
{
    const QString kept = stored.trimmed();
    if (kept != TrimField(typed))
        context.inform(QStringLiteral("--%1 was cut to %2 characters: \"%3\".")
                           .arg(option)
                           .arg(stored.width())
                           .arg(escapeControls(kept)));
    if (!fitsWindows1252(kept))
        context.inform(QStringLiteral("--%1 holds characters that MENU.VXM cannot hold; the card shows \"%2\".")
                           .arg(option, escapeControls(decodeWindows1252(encodeWindows1252Lossy(kept)))));
}

} // namespace

std::optional<GameEntry> editedByOptions(CliContext &context, const CommandCall &call, GameEntry entry)
{
    // The editor's single-line boxes cannot take a line break, and the definition file could
    // not carry one.
    for (const CommandOption &option : call.command().options) {
        if (holdsLineBreak(call.value(option.name).value_or(QString()))) {
            context.fail(QStringLiteral("The text of --%1 holds a line break, which a definition cannot store.")
                             .arg(option.name));
            return std::nullopt;
        }
    }

    // The paths as the definition will hold them; a longer one would be cut silently and name
    // another file.
    QString rom = chosenPath(call.value(QStringLiteral("rom")).value_or(QString()));
    if (!rom.isEmpty()) {
        // An archive stands for its one ROM image; of several, the command cannot ask which.
        const auto images = romImagesOfPick(rom);
        if (!images) {
            context.fail(images.status());
            return std::nullopt;
        }
        if (images->size() > 1) {
            context.fail(QStringLiteral("The archive \"%1\" holds %2 ROM images; name one of them: \"%3\".")
                             .arg(escapeControls(rom))
                             .arg(images->size())
                             .arg(escapeControls(images->first())));
            return std::nullopt;
        }
        rom = images->first();
    }
    const QString manual = chosenPath(call.value(QStringLiteral("manual")).value_or(QString()));
    for (const auto &[option, width, value] : { std::tuple { QStringLiteral("rom"), GameEntry::ROMFileNameWidth, rom },
             std::tuple { QStringLiteral("manual"), GameEntry::ManualFileNameWidth, manual } }) {
        if (characterCount(value) > width) {
            context.fail(
                QStringLiteral("The path of --%1 is longer than the %2 characters a definition stores: \"%3\".")
                    .arg(option)
                    .arg(width)
                    .arg(escapeControls(value)));
            return std::nullopt;
        }
    }

    if (!rom.isEmpty()) {
        const auto masterList = loadMasterList(context);
        if (!masterList)
            return std::nullopt;
        ContentLookup content(context.programFolder());
        IdentifyRom(rom, entry, RomLookup(*masterList, &content));
        informContentNotes(context, content);
    }

    EditedFields fields = shownFields(entry);
    const std::tuple<QString, QString *, FixedField *> typedFields[] = {
        { QStringLiteral("menu-entry"), &fields.MenuEntry, &entry.MenuEntry },
        { QStringLiteral("rom-name"), &fields.ROMName, &entry.ROMName },
        { QStringLiteral("bankswitching"), &fields.Bankswitching, &entry.Bankswitching },
        { QStringLiteral("startup"), &fields.Startup, &entry.Startup },
    };
    for (const auto &[option, field, stored] : typedFields) {
        if (const auto text = call.value(option))
            *field = *text;
    }
    if (!manual.isEmpty())
        fields.ManualFileName = manual;

    storeEditedEntry(fields, entry);
    if (const Status checked = checkEntry(entry); !checked) {
        context.fail(checked);
        return std::nullopt;
    }

    notePathUnreadable(context, QStringLiteral("rom"), rom);
    notePathUnreadable(context, QStringLiteral("manual"), manual);
    for (const auto &[option, field, stored] : typedFields) {
        if (call.value(option))
            noteStoredText(context, option, option == u"rom-name" ? field->toUpper() : *field, *stored);
    }
    return entry;
}

std::optional<int> entryIndex(const QString &number)
{
    if (number.isEmpty() || number.size() > 9
        || !std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int value = number.toInt();
    if (value < 1)
        return std::nullopt;
    return value - 1;
}

bool holdsEntry(CliContext &context, const QString &path, const GameTable &table, int index)
{
    if (index >= 0 && index < table.GameCount())
        return true;
    context.fail(QStringLiteral("The definition \"%1\" holds %2; it has no entry %3. Nothing was changed.")
                     .arg(escapeControls(path), gameCountText(table.GameCount()))
                     .arg(index + 1));
    return false;
}

} // namespace vexmire::cli
