// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContentDigest.h"

#include "core/archive/SourceReader.h"
#include "core/common/FileMessages.h"

#include <libdeflate.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vexmire {

namespace {

// libdeflate's CRC-32 and OpenSSL's SHA-1 were the fastest of the libraries Debian ships
// here (bench_dats measures them beside zlib's and Qt's).
class Digester
{
public:
    // A context that cannot be set up is released, yet m_wantsSha1 stays true, so that finish()
    // reports the failure instead of giving a digest that silently lacks its SHA-1.
    explicit Digester(bool withSha1)
    {
        if (withSha1) {
            m_sha1.reset(EVP_MD_CTX_new());
            if (!m_sha1 || EVP_DigestInit_ex(m_sha1.get(), EVP_sha1(), nullptr) != 1)
                m_sha1.reset();
            m_wantsSha1 = true;
        }
    }

    // The CRC-32 of the bytes so far is passed back in with each chunk, so the result is the same
    // however the content is split. The size counts the bytes really delivered, not those the
    // source stated.
    void add(const char *bytes, qint64 count)
    {
        m_digest.crc32 = libdeflate_crc32(m_digest.crc32, bytes, size_t(count));
        m_digest.size += count;
        if (m_sha1 && EVP_DigestUpdate(m_sha1.get(), bytes, size_t(count)) != 1)
            m_sha1.reset();
    }

    // The digest; false when the SHA-1 was asked for and could not be made.
    bool finish(ContentDigest &digest)
    {
        // Finalising ends the SHA-1 context, so this is to be called once, after the last add().
        // `digest` is left untouched on failure.
        if (m_wantsSha1) {
            unsigned int length = 0;
            if (!m_sha1 || EVP_DigestFinal_ex(m_sha1.get(), m_digest.sha1.data(), &length) != 1
                || length != 20)
                return false;
            m_digest.hasSha1 = true;
        }
        digest = m_digest;
        return true;
    }

private:
    struct FreeContext
    {
        void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
    };
    ContentDigest m_digest;
    std::unique_ptr<EVP_MD_CTX, FreeContext> m_sha1;
    bool m_wantsSha1 = false;
};

// 1,048,576 bytes, the most that is held in memory at a time, whatever the image's size.
constexpr qint64 ChunkSize = qint64(1) << 20;

Status noSha1(const QString &path)
{
    return Status::failure(couldNot(QStringLiteral("compute the SHA-1 of"), path,
        QStringLiteral("The system's cryptographic library refused the work")));
}

} // namespace

Expected<std::optional<ContentDigest>> digestContent(
    const QString &imagePath, const std::function<DigestNeed(qint64 size)> &need)
{
    auto image = SourceReader::open(imagePath);
    if (!image)
        return image.status();
    const qint64 size = image->size();
    // `need` is asked exactly once, after the image is opened; an image that cannot be opened
    // fails without asking it.
    const DigestNeed needed = need(size);
    if (needed == DigestNeed::None)
        return std::optional<ContentDigest>();

    Digester digester(needed == DigestNeed::Crc32AndSha1);
    // An empty image still gets a buffer of 1 byte, so that the read asks for something and its 0
    // means the end. An image of 300 bytes gets 300, one of 3,000,000 gets 1,048,576 and takes
    // several reads.
    std::vector<char> buffer(std::size_t(std::clamp<qint64>(size, 1, ChunkSize)));
    for (;;) {
        const auto read = image->read(buffer.data(), qint64(buffer.size()));
        if (!read)
            return read.status();
        if (*read == 0)
            break;
        digester.add(buffer.data(), *read);
    }
    ContentDigest digest;
    if (!digester.finish(digest))
        return noSha1(imagePath);
    return std::optional<ContentDigest>(digest);
}

} // namespace vexmire
