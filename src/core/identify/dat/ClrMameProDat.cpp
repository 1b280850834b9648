// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClrMameProDat.h"

#include "core/common/FileMessages.h"
#include "core/common/TextCodec.h"

namespace vexmire {

namespace {

// Deeper than any DAT nests its blocks (a rom lies at depth 2), shallow enough that damage
// cannot make the reader recurse without end.
constexpr int MaxDepth = 16;

// End stands both for the end of the text and for a quote that is never closed; unclosedQuote()
// tells the two apart. A quoted "(" is a Word, not an Open.
enum class TokenKind { End, Open, Close, Word };

// `text` is a view into the DAT's bytes, without the quotes, and is filled for a Word only; `line`
// is where the token starts.
struct Token
{
    TokenKind kind = TokenKind::End;
    QByteArrayView text;
    int line = 1;
};

// Splits the bytes into tokens in one forward pass. It holds only a view, so the bytes must
// outlive it and the tokens it hands out.
class Tokens
{
public:
    explicit Tokens(QByteArrayView bytes)
        : m_bytes(bytes)
    { }

    // The next token; an unclosed quote ends the text and reports itself through `broken`.
    Token next()
    {
        while (m_at < m_bytes.size() && isSpace(m_bytes[m_at])) {
            if (m_bytes[m_at] == '\n')
                ++m_line;
            ++m_at;
        }
        Token token;
        token.line = m_line;
        if (m_at >= m_bytes.size())
            return token;
        const char c = m_bytes[m_at];
        // A parenthesis is a token of its own even without spaces around it: "rom(name" gives the
        // word "rom", an Open and the word "name".
        if (c == '(' || c == ')') {
            ++m_at;
            token.kind = c == '(' ? TokenKind::Open : TokenKind::Close;
            return token;
        }
        token.kind = TokenKind::Word;
        if (c == '"') {
            // There is no escape character: the very next quote closes the text, which may hold
            // parentheses and line breaks.
            const qsizetype close = m_bytes.indexOf('"', m_at + 1);
            if (close < 0) {
                m_unclosedQuote = true;
                // Moving to the end makes each later call give End as well, so the reader stops
                // instead of taking up the rest of the text as tokens.
                m_at = m_bytes.size();
                token.kind = TokenKind::End;
                return token;
            }
            token.text = m_bytes.sliced(m_at + 1, close - m_at - 1);
            // Line breaks inside quotes are not seen by the loop that skips spaces, so they are
            // counted here to keep later line numbers right.
            m_line += int(token.text.count('\n'));
            m_at = close + 1;
            return token;
        }
        const qsizetype start = m_at;
        // A quote inside a bare word does not end it: ab"c" is one word, quotes included.
        while (
            m_at < m_bytes.size() && !isSpace(m_bytes[m_at]) && m_bytes[m_at] != '(' && m_bytes[m_at] != ')')
            ++m_at;
        token.text = m_bytes.sliced(start, m_at - start);
        return token;
    }

    bool unclosedQuote() const { return m_unclosedQuote; }

private:
    static bool isSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    int m_line = 1;
    bool m_unclosedQuote = false;
};

// Recursive descent over the tokens: read() takes the top-level blocks and readBlock() calls
// itself for nested ones. The encoding is decided once from all the bytes, so every name in a DAT
// is decoded the same way.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes)
        : m_tokens(bytes)
        , m_utf8(readsAsUtf8(bytes))
    { }

    Status read(DatRoms &roms)
    {
        for (Token key = m_tokens.next(); key.kind != TokenKind::End; key = m_tokens.next()) {
            if (key.kind != TokenKind::Word)
                return broken(key, QStringLiteral("a block's name"));
            const Token open = m_tokens.next();
            if (open.kind != TokenKind::Open)
                return broken(
                    open, QStringLiteral("\"(\" after \"%1\"").arg(escapeControls(text(key.text).left(40))));
            if (const Status block = readBlock(roms, 1, false); !block)
                return block;
        }
        // An unclosed quote where a block's name belongs ends the loop just as the end of the text
        // does, so it must be told apart here.
        if (m_tokens.unclosedQuote())
            return Status::failure(
                QStringLiteral("It is not in the ClrMamePro format: a quote is never closed"));
        return Status();
    }

private:
    // The items of a block up to its ")"; the pairs of a rom block make a rom.
    Status readBlock(DatRoms &roms, int depth, bool isRom)
    {
        // Each call has its own four texts, so a nested block does not disturb the pairs of the
        // one around it. When a key is repeated, the last value counts.
        QString name, size, crc, sha1;
        for (;;) {
            const Token key = m_tokens.next();
            if (key.kind == TokenKind::Close)
                break;
            if (key.kind != TokenKind::Word)
                return broken(key, QStringLiteral("a name or \")\""));
            const Token value = m_tokens.next();
            if (value.kind == TokenKind::Open) {
                // A block at depth 16 may still hold pairs, but a further block inside it fails
                // the whole DAT.
                if (depth >= MaxDepth)
                    return broken(value, QStringLiteral("no deeper block"));
                if (const Status inner = readBlock(roms, depth + 1, key.text == "rom"); !inner)
                    return inner;
                continue;
            }
            if (value.kind != TokenKind::Word)
                return broken(value,
                    QStringLiteral("a value after \"%1\"").arg(escapeControls(text(key.text).left(40))));
            // Pairs outside a rom block are dropped only after their value has been checked, so a
            // malformed one still gives the failure.
            if (!isRom)
                continue;
            if (key.text == "name")
                name = text(value.text);
            else if (key.text == "size")
                size = text(value.text);
            else if (key.text == "crc")
                crc = text(value.text);
            else if (key.text == "sha1")
                sha1 = text(value.text);
        }
        DatRom rom;
        rom.name = name;
        // A rom without a name, or whose checksums are not accepted, is skipped without failing
        // the DAT.
        if (isRom && !name.isEmpty() && setRomChecksums(rom, size, crc, sha1))
            roms.append(std::move(rom));
        return Status();
    }

    Status broken(const Token &at, const QString &expected) const
    {
        // Checked first, because the End token of an unclosed quote would otherwise be reported as
        // the end of the file. Its line is the one where the quote opens.
        if (at.kind == TokenKind::End && m_tokens.unclosedQuote())
            return Status::failure(
                QStringLiteral("It is not in the ClrMamePro format: a quote on line %1 is never closed")
                    .arg(at.line));
        const QString found = at.kind == TokenKind::End ? QStringLiteral("the end of the file")
            : at.kind == TokenKind::Open                ? QStringLiteral("\"(\"")
            : at.kind == TokenKind::Close
            ? QStringLiteral("\")\"")
            : QStringLiteral("\"%1\"").arg(escapeControls(text(at.text).left(40)));
        // `found` and `expected` go in with a single call, so that a "%3" within the DAT's own
        // words is not taken for a placeholder.
        return Status::failure(
            QStringLiteral("It is not in the ClrMamePro format: line %1 has %2 where %3 belongs")
                .arg(at.line)
                .arg(found, expected));
    }

    QString text(QByteArrayView bytes) const
    {
        return m_utf8 ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
    }

    Tokens m_tokens;
    bool m_utf8;
};

} // namespace

// Roms are appended while the text is read, so a failure can come after some were found; these are
// then dropped and only the failure is returned.
Expected<DatRoms> readClrMameProDat(QByteArrayView bytes)
{
    DatRoms roms;
    if (const Status read = Reader(bytes).read(roms); !read)
        return read;
    return roms;
}

} // namespace vexmire
