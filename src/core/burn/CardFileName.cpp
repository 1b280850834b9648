/*
 * Decides whether a ROM name can be a file name on the card, answering with a reason phrase or,
 * when nothing is wrong, an empty string. The dot names are tested first, then each character in
 * order, then the Windows device names, so the first problem met is the one reported.
 */
#include "CardFileName.h"

#include <QSet>
#include <QStringView>

namespace vexmire {

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

// The name's part before its first dot when Windows reserves it for a device; else empty.
QString reservedDeviceName(const QString &romName)
{
    // Windows takes these for devices whatever follows the first dot.
    QString base = romName.section(u'.', 0, 0);
    // "nul .bin" gives "nul " up to the dot and "nul" once the space is gone, which then matches.
    while (base.endsWith(u' '))
        base.chop(1);
    static const QSet<QString> reserved = [] {
        QSet<QString> names { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
            QStringLiteral("NUL") };
        for (int n = 1; n <= 9; ++n) {
            names.insert(QStringLiteral("COM%1").arg(n));
            names.insert(QStringLiteral("LPT%1").arg(n));
        }
        return names;
    }();
    // The lookup ignores letter case, but the base comes back as it was spelled, for the message.
    return reserved.contains(base.toUpper()) ? base : QString();
}

} // namespace

QString cardFileNameProblem(const QString &romName)
{
    if (romName == u"." || romName == u"..")
        return QStringLiteral("it names a folder");
    for (const QChar c : romName) {
        if (c == u'/')
            return QStringLiteral("it holds the path separator \"/\"");
        // Tested before isControl(), which would match NUL too and hide this more exact reason.
        if (c == u'\0')
            return QStringLiteral("it holds a NUL character");
        if (isControl(c))
            return QStringLiteral("it holds a control character");
        if (QStringView(u"\"*:<>?\\|").contains(c))
            return QStringLiteral("it holds \"%1\"").arg(c);
    }
    if (const QString device = reservedDeviceName(romName); !device.isEmpty())
        return QStringLiteral("\"%1\" is a device name on Windows").arg(device);
    return QString();
}

} // namespace vexmire
