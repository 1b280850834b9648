// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace vexmire {

// What a DAT knows an image by: its size, CRC-32 (the one of ZIP and the DATs) and SHA-1.
struct ContentDigest
{
    qint64 size = 0;
    quint32 crc32 = 0;
    bool hasSha1 = false;
    std::array<unsigned char, 20> sha1 {};
};

// How much of a digest is worth the reading, known from the image's size.
enum class DigestNeed { None, Crc32, Crc32AndSha1 };

// The image's digest, read once from first to last byte through SourceReader (an archive
// member unpacked, its CRC checked by the archive reader; a FIFO or a device refused, never
// waited on). `need` hears the unpacked size (a file's, or what the archive states for a
// member) before a byte is read: None leaves the image unread and gives nullopt, Crc32
// leaves the SHA-1 out. The failure names the image and the reason.
Expected<std::optional<ContentDigest>> digestContent(
    const QString &imagePath, const std::function<DigestNeed(qint64 size)> &need);

} // namespace vexmire
