// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliJson.h"
#include "Commands.h"

#include "drives/DriveInfo.h"
#include "drives/UDisks2.h"

#include "core/common/FileMessages.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vexmire::cli {

namespace {

// Lists the mounted drives, as tab-separated lines or as one JSON document. The drives found on
// the machine go through the UDisks2 lookup, and the reason text it may fill in decides both the
// notice to the user and the source named in the JSON. Both renderings keep an unknown value apart
// from zero or "fixed": an empty column in one, null in the other.
QString tsvLine(const DriveInfo &drive)
{
    const auto number = [](const std::optional<qint64> &value) { return value ? QString::number(*value) : QString(); };
    QString removable;
    if (drive.removable)
        removable = *drive.removable ? QStringLiteral("removable") : QStringLiteral("fixed");
    // The texts are escaped so that a control character in a label cannot break the line or its
    // six columns.
    return QStringList { escapeControls(drive.mountPoint), escapeControls(drive.label), number(drive.size),
        number(drive.free), removable, escapeControls(drive.device) }
        .join(u'\t');
}

QJsonObject jsonOf(const DriveInfo &drive)
{
    const auto number = [](const std::optional<qint64> &value) {
        // A double holds whole numbers exactly up to 2^53, so byte counts below about 9 PB stay
        // exact.
        return value ? QJsonValue(double(*value)) : QJsonValue(QJsonValue::Null);
    };
    return {
        { QStringLiteral("mount_point"), drive.mountPoint },
        { QStringLiteral("label"), drive.label },
        { QStringLiteral("size"), number(drive.size) },
        { QStringLiteral("free"), number(drive.free) },
        { QStringLiteral("removable"), drive.removable ? QJsonValue(*drive.removable) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("device"), drive.device },
    };
}

} // namespace

int runDrives(CliContext &context, const CommandCall &call)
{
    if (!call.positional().isEmpty())
        return context.usage(QStringLiteral("drives takes no arguments."));
    QString whyNotUDisks2;
    const QList<DriveInfo> drives = udisks2::knownDrives(machineDrives(), &whyNotUDisks2);
    // A silent service is no failure: the list still follows and the status is still Done.
    if (!whyNotUDisks2.isEmpty())
        context.inform(QStringLiteral("No UDisks2 service answers (%1): the drives come from the mount table, "
                                      "without labels, and none can be ejected.")
                           .arg(escapeControls(whyNotUDisks2)));
    if (call.isSet(QStringLiteral("json"))) {
        QJsonArray list;
        for (const DriveInfo &drive : drives)
            list.append(jsonOf(drive));
        return writeJson(context,
            { { QStringLiteral("source"),
                  whyNotUDisks2.isEmpty() ? QStringLiteral("udisks2") : QStringLiteral("mount table") },
                { QStringLiteral("drives"), list } });
    }
    for (const DriveInfo &drive : drives)
        context.out() << tsvLine(drive) << '\n';
    return Done;
}

} // namespace vexmire::cli
