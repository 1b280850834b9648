// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace vexmire::test {

// A card that passes everything through to a backing folder, mounted through a FUSE file
// system of the tests' own (support/lying_card.py, on python3-fusepy), and that can lie about
// one file: its writes are stored corrupted, or not at all, while every write says it
// succeeded; or its close() or its fsync() fails. Every write, flush and fsync, and every
// read that reaches the card past the page cache, is counted per file.
//
// The kernel's page cache stays on: pages that writes filled whole are kept across opens, so
// a read that does not drop them sees the bytes that were written, not those stored. Only a
// read past the cache (fsync, posix_fadvise(POSIX_FADV_DONTNEED), read) finds the lie; give
// the lying file a size of whole 4 KiB pages to show it.
//
// Made in a mount namespace private to the test (enterPrivateMountNamespace()), the mount is
// seen by the test and its children only. The file system goes with the object; its daemon
// also ends with the test process.
class LyingCard
{
public:
    enum class Lie {
        None, // a plain pass-through
        CorruptWrites, // the named file's bytes are stored inverted
        DropWrites, // the named file's writes are thrown away
        FailClose, // every close() of the named file fails (EIO), its bytes stored
        FailFsync, // every fsync() of the named file fails (EIO)
    };

    // The calls that reached the file system for one file.
    struct FileCounts
    {
        int creates = 0;
        int writes = 0;
        qint64 bytesWritten = 0;
        int flushes = 0;
        int fsyncs = 0;
        int truncates = 0;
        int unlinks = 0;
        int reads = 0;
        qint64 bytesRead = 0;
    };

    // A slow card: the bytes of all writes (or reads) together pass at most at these rates;
    // 0 is as fast as the backing folder.
    struct Throttle
    {
        qint64 writeBytesPerSecond = 0;
        qint64 readBytesPerSecond = 0;
    };

    // Why such a card cannot be mounted here (no python3 with fusepy, no usable /dev/fuse);
    // empty when it can.
    static QString missing();

    // Mounts the card on `workFolder` + "mnt", backed by `workFolder` + "backing" (created
    // when missing; what it holds stays). `liar` names the file to lie about, relative to
    // the root ("GAMES/PIT.BIN"), compared ignoring letter case.
    explicit LyingCard(const QString &workFolder, Lie lie = Lie::None, const QString &liar = QString());
    // A plain pass-through, throttled.
    LyingCard(const QString &workFolder, const Throttle &throttle);
    ~LyingCard();
    LyingCard(const LyingCard &) = delete;
    LyingCard &operator=(const LyingCard &) = delete;

    bool isMounted() const { return m_mounted; }
    // What failed, with what the daemon said.
    const QString &problem() const { return m_problem; }

    // The mount point, and the backing folder (what the card really holds), each with a
    // trailing separator.
    QString root() const { return m_mountPoint + u'/'; }
    QString backing() const { return m_backing + u'/'; }

    // The calls counted since the mount or the last resetCounts(), by path below the root
    // as the calls named it ("GAMES/PIT.BIN"). A file that was renamed is counted under each
    // of its names for the calls made under it.
    QHash<QString, FileCounts> counts() const;
    FileCounts countsOf(const QString &relativePath) const { return counts().value(relativePath); }
    // Every counted call but the reads in order, one line each: the operation and the path
    // (for a write also the bytes; for a rename both paths), TAB-separated.
    QStringList operations() const;
    void resetCounts();

    // Unmounts and mounts the same backing folder again, telling other lies; counts go on.
    bool remount(Lie lie, const QString &liar = QString());

    // Unmounts and mounts the same backing folder again, telling the same lies at other
    // rates; counts go on.
    bool setThrottle(const Throttle &throttle);
    const Throttle &throttle() const { return m_throttle; }

    // Unmounts; the daemon ends.
    bool unmount();

    // Stops the daemon (SIGSTOP) and lets it go on (SIGCONT): meanwhile every access of the
    // mount waits, as on a FUSE volume whose driver is busy or hung. The card goes on before
    // it is unmounted.
    void stopAnswering();
    void answerAgain();

    // Kills the daemon without unmounting, as when the card is pulled: every later access
    // of the mount fails ("Transport endpoint is not connected").
    void pull();

private:
    LyingCard(const QString &workFolder, Lie lie, const QString &liar, const Throttle &throttle);
    bool mount(Lie lie, const QString &liar);
    QStringList throttleArguments() const;
    bool fail(const QString &what);

    QString m_backing;
    QString m_mountPoint;
    QString m_log;
    QString m_daemonErrors;
    QString m_problem;
    std::unique_ptr<QProcess> m_daemon;
    bool m_mounted = false;
    bool m_stopped = false;
    Lie m_lie = Lie::None;
    QString m_liar;
    Throttle m_throttle;
};

} // namespace vexmire::test
