// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/burn/plan/CardFileName.h"

#include "core/common/CodePoints.h"
#include "core/common/TextCodec.h"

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
    QStringView base
        = QStringView(romName).left(romName.indexOf(u'.') < 0 ? romName.size() : romName.indexOf(u'.'));
    while (base.endsWith(u' '))
        base.chop(1);
    if (base.size() != 3 && base.size() != 4)
        return QString();
    static const QSet<QString> reserved = [] {
        QSet<QString> names { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
            QStringLiteral("NUL") };
        for (int n = 1; n <= 9; ++n) {
            names.insert(QStringLiteral("COM%1").arg(n));
            names.insert(QStringLiteral("LPT%1").arg(n));
        }
        return names;
    }();
    return reserved.contains(base.toString().toUpper()) ? base.toString() : QString();
}

} // namespace

QString cardFileNameProblem(const QString &romName)
{
    if (romName == u"." || romName == u"..")
        return QStringLiteral("it names a folder");
    for (const QChar c : romName) {
        if (c == u'/')
            return QStringLiteral("it holds the path separator \"/\"");
        if (c == u'\0')
            return QStringLiteral("it holds a NUL character");
        if (isControl(c))
            return QStringLiteral("it holds a control character");
        if (QStringView(u"\"*:<>?\\|").contains(c))
            return QStringLiteral("it holds \"%1\"").arg(c);
    }
    // The device finds the file by the menu record's bytes, one Windows-1252 byte per
    // character: a name that the record cannot hold exactly names no file there.
    for (qsizetype i = 0; i < romName.size(); i = nextCharacter(romName, i)) {
        const char32_t c = characterAt(romName, i);
        if (c < 0x80)
            continue; // ASCII: neither a mark nor outside the code page
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            return QStringLiteral("it holds the combining mark U+%1, which the menu file cannot hold "
                                  "(type the accented letter as one character)")
                .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
        if (windows1252ByteFor(c) < 0)
            return QStringLiteral("it holds \"%1\", which the menu file cannot hold")
                .arg(QString::fromUcs4(&c, 1));
    }
    // Hidden here: a later burn would not see it, so would never delete it.
    if (romName.startsWith(u'.'))
        return QStringLiteral("it begins with \".\", which hides the file from later burns");
    if (const QString device = reservedDeviceName(romName); !device.isEmpty())
        return QStringLiteral("\"%1\" is a device name on Windows").arg(device);
    return QString();
}

} // namespace vexmire
