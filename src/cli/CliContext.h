// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace vexmire::cli {

// Exit status of vexmire-cli; CardDiffers only from `check`.
enum ExitCode { Done = 0, Failed = 1, WrongUsage = 2, CardDiffers = 3 };

// What every command gets: the program folder and the two output streams.
class CliContext
{
public:
    CliContext(QString programFolder, QTextStream &out, QTextStream &err);

    const QString &programFolder() const { return m_programFolder; }
    QTextStream &out() { return m_out; }
    QTextStream &err() { return m_err; }

    // A message that only informs: standard error, status unchanged.
    void inform(const QString &message);
    void inform(const QStringList &messages);
    // A refusal or failure: the message on standard error, exit status 1.
    int fail(const QString &message);
    int fail(const Status &status) { return fail(status.message()); }
    // Wrong usage, exit status 2: the problem in one line, then where to read the usage (of
    // the command, once one is named); without a problem, the whole usage text.
    int usage(const QString &problem = QString());
    // The command named, for the line that ends a usage error.
    void setCommand(const QString &name) { m_command = name; }

private:
    QString m_programFolder;
    QTextStream &m_out;
    QTextStream &m_err;
    QString m_command;
};

// Whether an argument that names a file or folder is empty: it names none, so the command
// was given too little (a relative path is otherwise read from the working folder).
bool anyEmpty(const QStringList &paths);

} // namespace vexmire::cli
