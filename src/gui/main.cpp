// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/Main.h"
#include "gui/app/CommandLineAnswers.h"
#include "gui/app/frmMain.h"

#include "core/app/ProcessSignals.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    vexmire::ignoreFileSizeSignal();

    // Answered before QApplication exists, which would need a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const auto answer = vexmire::gui::commandLineAnswer(arguments)) {
        const QByteArray text = answer->toLocal8Bit();
        const bool written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout)
                == static_cast<size_t>(text.size())
            && std::fflush(stdout) == 0;
        if (written)
            return 0;
        // Said as vexmire-cli says it, so that a script learns why the answer is missing.
        std::fprintf(stderr, "Could not write to standard output: %s.\n", std::strerror(errno));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexmire Commander"));
    QApplication::setApplicationVersion(QStringLiteral(VEXMIRE_VERSION));
    const auto frame
        = vexmire::gui::Main(QApplication::arguments().mid(1).join(u' '), QApplication::applicationDirPath());
    return QApplication::exec();
}
