// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/UDisks2.h"

#include "core/common/Paths.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QVariantMap>

namespace vexmire::udisks2 {

namespace {

const QString Service = QStringLiteral("org.freedesktop.UDisks2");
const QString BlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString FilesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString DriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
// Long enough for a daemon that is being started by the bus, short enough not to hang a
// burn that asked for an eject where there is no service.
constexpr int AnswerTimeoutMs = 10000;
// Unmounting flushes what the kernel still holds for the card.
constexpr int EjectTimeoutMs = 120000;

using Interfaces = QHash<QString, QVariantMap>;
using ManagedObjects = QHash<QString, Interfaces>;

QString reasonOf(const QDBusMessage &reply)
{
    QString reason = reply.errorMessage().trimmed();
    if (reason.isEmpty())
        reason = reply.errorName();
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return reason;
}

QDBusMessage call(const QString &object, const QString &interface, const QString &method,
    const QVariantList &arguments, int timeoutMs)
{
    // Qt makes its registry of types when a first one is registered. Left to QtDBus's own
    // thread, that comes after the thread was made, so the registry ends first at the
    // program's end, while the thread may still handle the bus's last words: "invalid type"
    // on stderr after the CLI's own last line. One registered here, before any connection.
    [[maybe_unused]] static const int registryBeforeBus = qMetaTypeId<QDBusObjectPath>();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        const QString reason = bus.lastError().message();
        return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
            reason.isEmpty() ? QStringLiteral("no system bus answers") : reason);
    }
    QDBusMessage message = QDBusMessage::createMethodCall(Service, object, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, timeoutMs);
}

// a{oa{sa{sv}}}, read by hand: QtDBus has no ready type for the nesting.
Expected<ManagedObjects> managedObjects()
{
    const QDBusMessage reply = call(QStringLiteral("/org/freedesktop/UDisks2"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"), {},
        AnswerTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Status::failure(reasonOf(reply));
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    ManagedObjects objects;
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        argument.beginMapEntry();
        argument >> path;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString name;
            QVariantMap properties;
            argument.beginMapEntry();
            argument >> name >> properties;
            argument.endMapEntry();
            interfaces.insert(name, properties);
        }
        argument.endMap();
        argument.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    argument.endMap();
    return objects;
}

// UDisks2 gives paths as NUL-ended bytes (ay).
QByteArray bytesOf(const QVariant &value)
{
    QByteArray bytes = value.toByteArray();
    if (value.canConvert<QDBusArgument>())
        bytes = qdbus_cast<QByteArray>(value.value<QDBusArgument>());
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

QList<QByteArray> byteStringsOf(const QVariant &value)
{
    if (!value.canConvert<QDBusArgument>())
        return {};
    QList<QByteArray> strings = qdbus_cast<QList<QByteArray>>(value.value<QDBusArgument>());
    for (QByteArray &bytes : strings) {
        if (bytes.endsWith('\0'))
            bytes.chop(1);
    }
    return strings;
}

QString objectPathOf(const QVariant &value)
{
    const QString path = value.value<QDBusObjectPath>().path();
    return path == u"/" ? QString() : path;
}

} // namespace

Status reachable()
{
    const auto objects = managedObjects();
    return objects ? Status() : objects.status();
}

Expected<QList<DriveInfo>> drives()
{
    const auto objects = managedObjects();
    if (!objects)
        return objects.status();
    QList<DriveInfo> found;
    for (auto object = objects->cbegin(); object != objects->cend(); ++object) {
        const Interfaces &interfaces = object.value();
        if (!interfaces.contains(FilesystemInterface) || !interfaces.contains(BlockInterface))
            continue;
        const QVariantMap &block = interfaces.value(BlockInterface);
        DriveInfo drive;
        drive.label = block.value(QStringLiteral("IdLabel")).toString();
        drive.device = QFile::decodeName(bytesOf(block.value(QStringLiteral("Device"))));
        drive.udisksObject = object.key();
        drive.udisksDrive = objectPathOf(block.value(QStringLiteral("Drive")));
        if (const Interfaces driveInterfaces = objects->value(drive.udisksDrive);
            driveInterfaces.contains(DriveInterface)) {
            const QVariantMap &properties = driveInterfaces.value(DriveInterface);
            drive.removable = properties.value(QStringLiteral("Removable")).toBool()
                || properties.value(QStringLiteral("MediaRemovable")).toBool();
            if (properties.value(QStringLiteral("CanPowerOff")).toBool())
                drive.udisksStopMethod = QStringLiteral("PowerOff");
            else if (properties.value(QStringLiteral("Ejectable")).toBool())
                drive.udisksStopMethod = QStringLiteral("Eject");
        } else {
            // No drive (a loop device): what UDisks2 does not take for a system device is
            // what a desktop offers to take out.
            drive.removable = !block.value(QStringLiteral("HintSystem")).toBool();
        }
        for (const QByteArray &mountPoint :
            byteStringsOf(interfaces.value(FilesystemInterface).value(QStringLiteral("MountPoints")))) {
            DriveInfo mounted = drive;
            mounted.mountPoint = withTrailingSeparator(QFile::decodeName(mountPoint));
            found.append(mounted);
        }
    }
    std::sort(found.begin(), found.end(),
        [](const DriveInfo &a, const DriveInfo &b) { return a.mountPoint < b.mountPoint; });
    return found;
}

QList<DriveInfo> knownDrives(const QList<Drive> &listed, QString *whyNotUDisks2)
{
    auto known = drives();
    if (!known) {
        if (whyNotUDisks2)
            *whyNotUDisks2 = known.message();
        return withRoom(listed);
    }
    QSet<QString> answering;
    for (const Drive &drive : listed) {
        if (drive.answering)
            answering.insert(drive.root);
    }
    for (DriveInfo &drive : *known) {
        if (answering.contains(drive.mountPoint))
            fillRoom(drive);
    }
    return *known;
}

Status eject(const DriveInfo &drive)
{
    if (drive.udisksObject.isEmpty())
        return Status::failure(QStringLiteral("it is not a drive that UDisks2 knows"));
    const QVariantList noOptions { QVariantMap() };
    const QDBusMessage unmounted
        = call(drive.udisksObject, FilesystemInterface, QStringLiteral("Unmount"), noOptions, EjectTimeoutMs);
    if (unmounted.type() != QDBusMessage::ReplyMessage)
        return Status::failure(reasonOf(unmounted));
    if (drive.udisksDrive.isEmpty() || drive.udisksStopMethod.isEmpty())
        return {};
    const QDBusMessage done = call(drive.udisksDrive, DriveInterface, drive.udisksStopMethod, noOptions, EjectTimeoutMs);
    if (done.type() != QDBusMessage::ReplyMessage)
        return Status::failure(reasonOf(done));
    return {};
}

} // namespace vexmire::udisks2
