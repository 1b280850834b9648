// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliMasterList.h"

namespace vexmire::cli {

// Loads the master list and sends the notes of loading and of content lookup to standard error. A
// null result means the message is already printed, so the caller needs only the failure status.
std::shared_ptr<const MasterList> loadMasterList(CliContext &context)
{
    MasterListSource source;
    const auto loaded = source.load(context.programFolder());
    if (!loaded) {
        context.fail(loaded.message());
        return nullptr;
    }
    if (!loaded->notice.isEmpty())
        context.inform(loaded->notice);
    return loaded->list;
}

void informContentNotes(CliContext &context, const ContentLookup &content)
{
    for (const QString &note : content.notes())
        context.inform(note);
}

} // namespace vexmire::cli
