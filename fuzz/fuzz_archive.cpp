// SPDX-License-Identifier: GPL-3.0-or-later
// The archive reader on arbitrary bytes: the member list, then each listed member's bytes.
//
// Properties beyond "no crash":
// - a listed member's path names a file inside the archive: not empty, no leading "/", no
//   empty, "." or ".." component (an image path built from it names no other place);
// - a listed member opens, or fails with a message that names it ("Could not read ...", its
//   control characters escaped);
// - a read fails the same way, and reading stops at the end: no read after it gives bytes.
// Reads stop after a bound, so that a small input that unpacks to gigabytes costs no more.

#include "FuzzCheck.h"

#include "core/archive/ArchiveReader.h"
#include "core/common/FileMessages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace vexmire;

namespace {

constexpr qint64 ReadBound = 4 << 20;
constexpr int MemberBound = 8;

bool namesAFile(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    for (const QStringView part : QStringView(path).split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}

void readMember(const QByteArray &bytes, const QString &member)
{
    const QString imagePath = QStringLiteral("fuzz.zip/") + member;
    auto stream = ArchiveMemberStream::openBytes(bytes, QStringLiteral("fuzz.zip"), member);
    if (!stream) {
        FUZZ_CHECK(stream.message().startsWith(QStringLiteral("Could not read \"")));
        return;
    }
    std::vector<char> buffer(64 << 10);
    for (qint64 total = 0; total < ReadBound;) {
        const auto got = (*stream)->read(buffer.data(), qint64(buffer.size()));
        if (!got) {
            FUZZ_CHECK(
                got.message().startsWith(QStringLiteral("Could not read \"") + escapeControls(imagePath)));
            return;
        }
        FUZZ_CHECK(*got >= 0 && *got <= qint64(buffer.size()));
        if (*got == 0) {
            const auto after = (*stream)->read(buffer.data(), qint64(buffer.size()));
            FUZZ_CHECK(after.ok() && *after == 0);
            return;
        }
        total += *got;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto members = listArchiveBytes(bytes, QStringLiteral("fuzz.zip"));
    if (!members) {
        FUZZ_CHECK(members.message().startsWith(QStringLiteral("Could not read the archive \"fuzz.zip\": ")));
        return 0;
    }
    int tried = 0;
    for (const ArchiveMember &member : *members) {
        FUZZ_CHECK(namesAFile(member.path));
        FUZZ_CHECK(member.size >= 0);
        if (tried++ < MemberBound)
            readMember(bytes, member.path);
    }
    return 0;
}
