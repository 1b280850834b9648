// SPDX-License-Identifier: GPL-3.0-or-later
#include "MasterListSession.h"

#include "Module1.h"

namespace vexmire::gui {

// Keeps one master list source and one report text for the whole run, each built at first use; the
// load and the look-up take Module1::AppFolder as it stands at each call.
MasterListSource &masterListSource()
{
    static MasterListSource source;
    return source;
}

Expected<MasterListLoad> loadMasterList()
{
    return masterListSource().load(Module1::AppFolder);
}

ContentLookup contentLookup()
{
    return ContentLookup(Module1::AppFolder);
}

QString &ReportText()
{
    static QString text;
    return text;
}

void resetIdentifySession()
{
    masterListSource().forget();
    ReportText().clear();
}

} // namespace vexmire::gui
