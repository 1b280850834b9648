// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The number of heap blocks allocated and not yet freed in this process, every thread and
// library included: the executable that links LiveBlocks.cpp takes the place of malloc and
// free and counts. A leak of one block per repeat of some work raises it by one per repeat,
// however small the block, where the bytes the allocator holds move by more than that with
// its own caching. Not available under AddressSanitizer, which has an allocator of its own.
namespace vexmire::test {

long long liveHeapBlocks();

} // namespace vexmire::test
