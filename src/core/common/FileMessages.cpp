#include "FileMessages.h"

#include <cstring>

namespace vexmire {

QString couldNot(const QString &action, const QString &path, const QString &reason)
{
    QString why = reason.trimmed();
    while (why.endsWith(u'.'))
        why.chop(1);
    if (why.isEmpty())
        why = QStringLiteral("Unknown error");
    return QStringLiteral("Could not %1 \"%2\": %3.").arg(action, path, why);
}

QString systemReason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace vexmire
