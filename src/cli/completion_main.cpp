// SPDX-License-Identifier: GPL-3.0-or-later
// Writes vexmire-cli's bash completion to the file named, at build time.
#include "BashCompletion.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

// Leaves the completion text in the named file and tells the build how it went by exit status: 0
// for a complete file, 1 for a failed open or write, 2 for a wrong argument count.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: vexmire-cli-completion OUTPUT\n", stderr);
        return 2;
    }
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "Could not write \"%s\": %s.\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray text = vexmire::cli::bashCompletion().toUtf8();
    // QFile buffers what it is given, so a full disk may show only at the flush.
    if (file.write(text) != text.size() || !file.flush()) {
        std::fprintf(stderr, "Could not write \"%s\": %s.\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    file.close();
    return 0;
}
