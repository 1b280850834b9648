// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliContext.h"

#include "CliHelp.h"

#include <algorithm>

namespace vexmire::cli {

// Turns a command's messages into lines on standard error and its endings into exit statuses. The
// streams are kept by reference and must outlive the context.
CliContext::CliContext(QString programFolder, QTextStream &out, QTextStream &err)
    : m_programFolder(std::move(programFolder))
    , m_out(out)
    , m_err(err)
{
}

void CliContext::inform(const QString &message)
{
    m_err << message << '\n';
    m_err.flush();
}

void CliContext::inform(const QStringList &messages)
{
    for (const QString &message : messages)
        inform(message);
}

int CliContext::fail(const QString &message)
{
    inform(message);
    return Failed;
}

int CliContext::usage(const QString &problem)
{
    // While no command has been named, m_command is empty and the help line points to the help of
    // the whole tool.
    if (problem.isEmpty())
        m_err << usageText();
    else
        m_err << problem << '\n' << tryHelpLine(m_command) << '\n';
    m_err.flush();
    return WrongUsage;
}

bool anyEmpty(const QStringList &paths)
{
    return std::any_of(paths.cbegin(), paths.cend(), [](const QString &path) { return path.isEmpty(); });
}

} // namespace vexmire::cli
