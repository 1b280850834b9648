// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestSupport.h"

#include <QString>
#include <QStringList>

// Honest ways to make file operations fail, also when the tests run as root (who ignores
// permission bits): volumes of their own that are small or read-only, read-only bind mounts,
// and file access as an unprivileged user. Every helper says why it cannot work here, so
// that a test can skip with the reason instead of passing without having tried.
namespace vexmire::test {

// Puts this process into a mount namespace of its own, so that the mounts a test makes are
// seen by it and its children only and vanish with it. Must run before any thread starts:
// the main of a test registered with MOUNTS calls it. Returns why it failed; empty when it
// worked.
QString enterPrivateMountNamespace();

// Why this test cannot mount volumes of its own (tmpfs, bind mounts); empty when it can.
// Stops a test that is not registered with MOUNTS.
QString mountProblem();

// A tmpfs of the given size on a new folder, private to this process: a volume that can be
// filled or made read-only. Unmounted when it goes.
class ScratchVolume
{
public:
    ScratchVolume(const QString &mountPoint, qint64 sizeInBytes);
    ~ScratchVolume();
    ScratchVolume(const ScratchVolume &) = delete;
    ScratchVolume &operator=(const ScratchVolume &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &problem() const { return m_problem; }
    // The mount point, with a trailing separator.
    QString root() const { return m_mountPoint + u'/'; }

    bool setReadOnly(bool readOnly);
    // Writes a filler file until the volume is full; returns the bytes still free (which a
    // tmpfs reports as 0 once its pages are used up).
    qint64 fill(const QString &fillerName = QStringLiteral(".filler"));
    qint64 bytesFree() const;

private:
    QString m_mountPoint;
    QString m_problem;
    bool m_mounted = false;
};

// A read-only bind mount of a file or folder over itself; gone with the object.
class ReadOnlyBind
{
public:
    explicit ReadOnlyBind(const QString &path);
    ~ReadOnlyBind();
    ReadOnlyBind(const ReadOnlyBind &) = delete;
    ReadOnlyBind &operator=(const ReadOnlyBind &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &problem() const { return m_problem; }

private:
    QString m_path;
    QString m_problem;
    bool m_mounted = false;
};

// A bind mount of a folder at another place (created when missing): the same folder under
// a path that no link leads to; gone with the object.
class FolderBind
{
public:
    FolderBind(const QString &folder, const QString &mountPoint);
    ~FolderBind();
    FolderBind(const FolderBind &) = delete;
    FolderBind &operator=(const FolderBind &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &problem() const { return m_problem; }

private:
    QString m_mountPoint;
    QString m_problem;
    bool m_mounted = false;
};

// The user that permission bits are checked against: "nobody".
inline constexpr unsigned UnprivilegedId = 65534;

// While it lives, the file operations of this thread are checked as the user "nobody"
// (setfsuid/setfsgid drop root's file capabilities), so that permission bits count in this
// process. A no-op when the process is not root: its permission bits count already. Note
// that access(2), and with it QFileInfo::isReadable()/isWritable(), still answers for the
// real user.
class UnprivilegedFiles
{
public:
    UnprivilegedFiles();
    ~UnprivilegedFiles();
    UnprivilegedFiles(const UnprivilegedFiles &) = delete;
    UnprivilegedFiles &operator=(const UnprivilegedFiles &) = delete;

    bool active() const { return m_problem.isEmpty(); }
    const QString &problem() const { return m_problem; }

private:
    bool m_switched = false;
    QString m_problem;
};

// Runs a program as "nobody" (through setpriv when this process is root, as itself when it
// is not), so that permission bits count for it; the paths it uses must be reachable by that
// user. exitCode is -1 when it could not be run.
ProcessResult runUnprivileged(
    const QString &program, const QStringList &arguments, const QString &workingFolder = QString());

// Why runUnprivileged() cannot drop privileges here; empty when it can (or need not).
QString unprivilegedProblem();

// Lets every user reach and read the folder and what lies below it (the test's temporary
// folders are private to root otherwise); who may write is left as it was.
void openToEveryone(const QString &path);

} // namespace vexmire::test
