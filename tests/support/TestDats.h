// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// DAT files made at test time, and one folder of images known by their content that every
// command is shown.
namespace vexmire::test {

// The CRC-32 of ZIP, bit by bit: an oracle that shares nothing with the program's.
quint32 crc32Of(const QByteArray &bytes);

// One rom of a DAT made for a test: the name, and the bytes it describes.
struct Rom
{
    QString name;
    QByteArray bytes;
    enum Sha1 { WithSha1, WithoutSha1, WrongSha1 } sha1 = WithSha1;
    qint64 sizeOffset = 0; // a size that is not the bytes'
};

// The roms as a Logiqx XML DAT, one game each, and in the ClrMamePro text format.
QByteArray xmlDat(const QList<Rom> &roms);
QByteArray cmpDat(const QList<Rom> &roms);

// A program folder (master list, "dats" with an XML, a text, a zipped and a damaged DAT) and
// a folder of ROM images: "Skyrace.bin" known by its name; "lab copy.bin", "my skyrace.bin"
// and "pack.zip/comet.bin" by their content; "stranger.bin" not at all. Both folders end
// with a separator. Fails the test when a file cannot be made.
void makeContentFolders(const QString &program, const QString &roms);

// The scan report of that folder of images, line by line.
QStringList contentFolderReport(const QString &roms);

// The entries that Add all makes of it, each as its six fields (test::fieldsOf).
QList<QStringList> contentFolderEntries(const QString &roms);

// The note on its damaged DAT.
QString contentFolderNote(const QString &program);

} // namespace vexmire::test
