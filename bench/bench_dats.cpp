// SPDX-License-Identifier: GPL-3.0-or-later
// Images known by their content, side by side in one run:
//  - the checksum libraries Debian ships, over 5000 buffers of 32 KiB in memory: zlib's and
//    libdeflate's CRC-32, Qt's (QCryptographicHash) and OpenSSL's SHA-1; the program uses the
//    faster of each pair;
//  - the scan of 5000 renamed images of 32 KiB against a Logiqx DAT of 10,000 games (the
//    master list and the DAT read, every image read for its size, CRC-32 and SHA-1, the
//    report) against one Python process that parses the same DAT with xml.etree.ElementTree
//    and computes zlib.crc32 and hashlib.sha1 of every image, its work timed by itself (the
//    interpreter's start-up left out). Goal: at most 1.0;
//  - the scan of the same images named as the master list knows them: no DAT and no image
//    read.
// Median and fastest of the rounds (VEXMIRE_BENCH_ROUNDS, default 5); the works alternate
// which goes first. Exits 1 when a work fails or gives an unexpected result, never because of
// a figure.
#include "core/identify/MasterList.h"
#include "core/identify/ScanReport.h"
#include "core/identify/dat/ContentLookup.h"

#include "BenchFigures.h"
#include "BenchSpawn.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <libdeflate.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

using namespace vexmire;
using bench::Figures;
using bench::ratio;
using bench::timed;

namespace {

constexpr int Images = 5000;
constexpr int Games = 10000;
constexpr int ImageSize = 32 << 10;

using bench::rounds;

void report(const char *what, const Figures &figures)
{
    std::printf("  %-58s median %8.1f ms  (fastest %.1f, %zu rounds)\n", what, figures.median(),
        figures.fastest(), figures.ms.size());
}

// Distinct bytes for image k.
QByteArray imageBytes(int k)
{
    QByteArray bytes(ImageSize, Qt::Uninitialized);
    quint32 state = 0x9E3779B9u * quint32(k + 1);
    for (char &c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return bytes;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The program folder (master list, "dats/games.dat") and the two folders of the same images:
// renamed, and named as the master list knows them.
bool makeFolders(const QString &program, const QString &renamed, const QString &named)
{
    QByteArray list;
    QByteArray dat = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>bench</name></header>\n";
    for (int k = 0; k < Games; ++k) {
        list += QStringLiteral("Game %1\tGAME%1\t\tF8\tST\n").arg(k).toLatin1();
        // The first games are the images; the others are what a DAT holds beside them.
        const QByteArray bytes = k < Images ? imageBytes(k) : QByteArray();
        const QByteArray sha1 = k < Images ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()
                                           : QByteArray::number(k).rightJustified(40, 'f');
        const quint32 crc = k < Images
            ? quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())))
            : quint32(k) * 2654435761u;
        dat += "<game name=\"Game" + QByteArray::number(k) + " (World) (Rev 1)\">\n" + "\t<description>Game"
            + QByteArray::number(k) + "</description>\n" + "\t<rom name=\"Game" + QByteArray::number(k)
            + " (World) (Rev 1).bin\" size=\"" + QByteArray::number(ImageSize + (k < Images ? 0 : k % 3))
            + "\" crc=\"" + QByteArray::number(crc, 16).rightJustified(8, '0') + "\" sha1=\"" + sha1
            + "\"/>\n</game>\n";
        if (k < Images
            && (!write(renamed + QStringLiteral("renamed %1.bin").arg(k), bytes)
                || !write(named + QStringLiteral("Game%1.bin").arg(k), bytes)))
            return false;
    }
    dat += "</datafile>\n";
    return QDir().mkpath(program + u"dats"_qs) && write(program + MasterListSource::fileName(), list)
        && write(program + u"dats/games.dat"_qs, dat);
}

const char *PythonScript = R"(import os, sys, time, zlib, hashlib
import xml.etree.ElementTree as ET
dat, folder = sys.argv[1], sys.argv[2]
start = time.perf_counter()
known = {}
for rom in ET.parse(dat).getroot().iter('rom'):
    known.setdefault((int(rom.get('size')), int(rom.get('crc'), 16)), []).append((rom.get('sha1'), rom.get('name')))
count = 0
for name in sorted(os.listdir(folder)):
    if name.lower().endswith('.bin'):
        with open(os.path.join(folder, name), 'rb') as f:
            data = f.read()
        roms = known.get((len(data), zlib.crc32(data)))
        if roms:
            sha1 = hashlib.sha1(data).hexdigest()
            count += any(rom[0] == sha1 for rom in roms)
print(count, (time.perf_counter() - start) * 1000)
)";

bool runPython(Figures &figures, const QString &dat, const QString &folder, int &count)
{
    QProcess process;
    process.start(u"python3"_qs, { u"-c"_qs, QString::fromLatin1(PythonScript), dat, folder });
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "python3 failed: %s\n", process.readAllStandardError().constData());
        return false;
    }
    const QList<QByteArray> parts = process.readAllStandardOutput().trimmed().split(' ');
    bool number = false;
    const double ms = parts.value(1).toDouble(&number);
    if (parts.size() != 2 || !number)
        return false;
    count = parts.first().toInt();
    figures.ms.push_back(ms);
    return true;
}

struct ScanFigures
{
    int recognised = -1;
    int imagesRead = -1;
    bool datsRead = true;
};

// One scan as a command makes it: the master list and the DATs read by it.
bool scan(Figures &figures, const QString &program, const QString &folder, ScanFigures &seen)
{
    return timed(figures, [&] {
        MasterListSource source;
        const auto list = source.load(program);
        if (!list)
            return false;
        ContentLookup content(program);
        const auto outcome = ScanFolder(folder, RomLookup(*list->list, &content));
        if (!outcome)
            return false;
        seen = { outcome->report.RecognisedCount, content.imagesRead(), content.datsWereRead() };
        return true;
    });
}

void benchLibraries()
{
    std::vector<QByteArray> buffers;
    for (int k = 0; k < Images; ++k)
        buffers.push_back(imageBytes(k));
    Figures zlibCrc, deflateCrc, qtSha1, opensslSha1;
    quint32 sink = 0;
    for (int round = 0; round < rounds(); ++round) {
        timed(zlibCrc, [&] {
            for (const QByteArray &b : buffers)
                sink += quint32(crc32(0, reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
            return true;
        });
        timed(deflateCrc, [&] {
            for (const QByteArray &b : buffers)
                sink += libdeflate_crc32(0, b.constData(), size_t(b.size()));
            return true;
        });
        timed(qtSha1, [&] {
            for (const QByteArray &b : buffers)
                sink += quint32(QCryptographicHash::hash(b, QCryptographicHash::Sha1).at(0));
            return true;
        });
        timed(opensslSha1, [&] {
            for (const QByteArray &b : buffers) {
                unsigned char digest[EVP_MAX_MD_SIZE];
                unsigned int length = 0;
                EVP_Digest(b.constData(), size_t(b.size()), digest, &length, EVP_sha1(), nullptr);
                sink += digest[0];
            }
            return true;
        });
    }
    std::printf("Checksums of %d buffers of %d KiB in memory (sum %u):\n", Images, ImageSize >> 10, sink);
    report("CRC-32, zlib crc32", zlibCrc);
    report("CRC-32, libdeflate_crc32 (used)", deflateCrc);
    report("SHA-1, QCryptographicHash", qtSha1);
    report("SHA-1, OpenSSL EVP (used)", opensslSha1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    benchLibraries();

    QTemporaryDir dir;
    const QString program = dir.path() + u"/program/"_qs;
    const QString renamed = dir.path() + u"/renamed/"_qs;
    const QString named = dir.path() + u"/named/"_qs;
    if (!QDir().mkpath(program) || !QDir().mkpath(renamed) || !QDir().mkpath(named)
        || !makeFolders(program, renamed, named)) {
        std::fprintf(stderr, "cannot make the folders\n");
        return 1;
    }

    Figures byContent, python, byName;
    for (int round = 0; round < rounds(); ++round) {
        ScanFigures seen;
        int pythonCount = -1;
        const auto ours = [&] { return scan(byContent, program, renamed, seen); };
        const auto theirs
            = [&] { return runPython(python, program + u"dats/games.dat"_qs, renamed, pythonCount); };
        if (!(round % 2 ? ours() && theirs() : theirs() && ours()))
            return 1;
        if (seen.recognised != Images || seen.imagesRead != Images || pythonCount != Images) {
            std::fprintf(stderr, "error: the scan recognised %d and read %d images, Python matched %d\n",
                seen.recognised, seen.imagesRead, pythonCount);
            return 1;
        }
        ScanFigures plain;
        if (!scan(byName, program, named, plain))
            return 1;
        if (plain.recognised != Images || plain.imagesRead != 0 || plain.datsRead) {
            std::fprintf(stderr, "error: the scan by name recognised %d, read %d images and %s the DATs\n",
                plain.recognised, plain.imagesRead, plain.datsRead ? "read" : "did not read");
            return 1;
        }
    }
    std::printf(
        "Scan of %d renamed images of %d KiB against a DAT of %d games:\n", Images, ImageSize >> 10, Games);
    report("scan (lists, DAT parsed, each image read, CRC-32, SHA-1)", byContent);
    report("python3: ElementTree, zlib.crc32, hashlib.sha1", python);
    ratio("ratio scan / python", byContent, python, 1.0);
    std::printf("The same images named as the master list knows them (no DAT, no image read):\n");
    report("scan by name", byName);
    return 0;
}
