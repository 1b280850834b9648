// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliContext.h"
#include "CliHelp.h"
#include "CommandTable.h"

#include "core/app/ProcessSignals.h"
#include "core/app/ProgramFolder.h"
#include "core/common/FileMessages.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QTextStream>

#include <cstdio>

using namespace vexmire::cli;

namespace {

// A script reading our output must learn when it was cut short (a full disk, a closed pipe).
int finished(QTextStream &out, QTextStream &err, int status)
{
    out.flush();
    if (out.status() != QTextStream::Ok) {
        const QString reason = out.device() ? out.device()->errorString() : QString();
        err << QStringLiteral("Could not write to standard output: %1.")
                   .arg(reason.isEmpty() ? QStringLiteral("Unknown error") : reason)
            << '\n';
        err.flush();
        return Failed;
    }
    err.flush();
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    vexmire::ignoreFileSizeSignal();
    vexmire::ignoreClosedPipeSignal();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // An argument that is not valid UTF-8 would reach the commands as another name (Qt
    // decodes it lossily), so that an existing file would be called missing.
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView raw(argv[i]);
        if (QString::fromUtf8(raw).toUtf8() != raw) {
            CliContext context(QString(), out, err);
            return context.fail(
                QStringLiteral("The argument \"%1\" is not valid UTF-8, so it names no file and no text that "
                               "a definition can hold.")
                    .arg(vexmire::displayName(raw)));
        }
    }

    QStringList args = app.arguments().mid(1);
    QString programFolderOption;
    bool programFolderGiven = false;
    if (!args.isEmpty() && args.first() == u"--program-folder") {
        programFolderGiven = true;
        programFolderOption = args.value(1);
        args = args.mid(2);
    } else if (!args.isEmpty() && args.first().startsWith(u"--program-folder=")) {
        programFolderGiven = true;
        programFolderOption = args.first().section(u'=', 1);
        args = args.mid(1);
    }
    // An empty folder names none: another taken in its place would burn other modules.
    if (programFolderGiven && programFolderOption.isEmpty()) {
        CliContext context(QString(), out, err);
        return context.usage(QStringLiteral("--program-folder needs a folder."));
    }

    // Answered before the program folder is looked for, which may create one.
    if (!args.isEmpty() && (args.first() == u"--help" || args.first() == u"-h")) {
        out << helpText();
        return finished(out, err, Done);
    }
    if (!args.isEmpty() && args.first() == u"--version") {
        out << versionText();
        return finished(out, err, Done);
    }

    const vexmire::ProgramFolder programFolder = vexmire::findProgramFolder(
        vexmire::programFolderPlaces(QCoreApplication::applicationDirPath(), programFolderOption));
    CliContext context(programFolder.path, out, err);
    if (!programFolder.named) {
        context.inform(programFolder.named.message());
        return finished(out, err, WrongUsage);
    }
    if (!programFolder.prepared)
        context.inform(programFolder.prepared.message());
    if (args.isEmpty())
        return context.usage();

    const Command *command = findCommand(args.first());
    if (!command)
        return context.usage(
            QStringLiteral("Unknown command \"%1\".").arg(vexmire::escapeControls(args.first())));
    context.setCommand(command->name);
    // Help asked for right after a command is the command's help, not a file of that name.
    if (args.size() >= 2 && (args.at(1) == u"--help" || args.at(1) == u"-h")) {
        out << commandHelpText(*command);
        return finished(out, err, Done);
    }
    QString problem;
    const auto call = CommandCall::parse(*command, args.mid(1), problem);
    if (!call)
        return context.usage(problem);
    return finished(out, err, command->run(context, *call));
}
