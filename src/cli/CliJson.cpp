// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliJson.h"

#include "core/common/Paths.h"

#include <QJsonDocument>

namespace vexmire::cli {

// Gives the reporting commands their shared JSON pieces: the option itself, paths, burn steps and
// the final writing. Commands build their document from these and end with writeJson, whose return
// value is their exit status.
CommandOption jsonOption()
{
    return { QStringLiteral("json"), QString(),
        QStringLiteral("write one JSON document (its fields: vexmire-cli(1))") };
}

void insertPath(QJsonObject &object, const QString &key, const QString &text, const QByteArray &bytes)
{
    object.insert(key, text);
    if (!bytes.isEmpty())
        object.insert(key + QStringLiteral("_bytes"), QString::fromLatin1(bytes.toBase64()));
}

QJsonValue matchedBy(bool recognised, MatchedBy how)
{
    // Without a recognised image the value of how is not looked at.
    return recognised ? QJsonValue(matchedByText(how)) : QJsonValue(QJsonValue::Null);
}

QJsonObject stepObject(const BurnStep &step)
{
    QJsonObject object { { QStringLiteral("step"), step.kindWord() } };
    // Made absolute, so a script can use the path from another working folder.
    const QString target = absoluteFromWorkingFolder(step.target);
    switch (step.kind) {
    case BurnStep::Kind::Delete:
        // Only a delete step passes the raw bytes of its name; the other kinds give the path as
        // text.
        insertPath(object, QStringLiteral("path"), target, step.targetBytes);
        break;
    case BurnStep::Kind::Copy:
        object.insert(QStringLiteral("source"), absoluteFromWorkingFolder(step.source));
        object.insert(QStringLiteral("target"), target);
        break;
    case BurnStep::Kind::Keep:
        object.insert(QStringLiteral("target"), target);
        break;
    case BurnStep::Kind::Write:
        object.insert(QStringLiteral("path"), target);
        break;
    }
    return object;
}

int writeJson(CliContext &context, const QJsonObject &document, int status)
{
    context.out() << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
    return status;
}

} // namespace vexmire::cli
