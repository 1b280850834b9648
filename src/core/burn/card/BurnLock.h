// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/common/Result.h"

#include <QString>

namespace vexmire {

// One burn at a time per destination: an exclusive lock held while the object lives, on
// the destination folder itself, or (where the file system refuses locks on folders) on a
// lock file in the burn's hidden aside folder.
class BurnLock
{
public:
    // Fails with "Another burn is writing to <DEST>." while another burn holds it.
    static Expected<BurnLock> take(const QString &destination);

    BurnLock(BurnLock &&other) noexcept;
    BurnLock &operator=(BurnLock &&other) noexcept;
    BurnLock(const BurnLock &) = delete;
    BurnLock &operator=(const BurnLock &) = delete;
    ~BurnLock();

private:
    BurnLock() = default;
    void release();

    int m_fd = -1;
    QString m_lockFile; // set when the lock is a file of its own
};

} // namespace vexmire
