// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveBlocks.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace {

// Constant-initialised, so that it counts from the first allocation of the process.
std::atomic<long long> live { 0 };

} // namespace

// Counts blocks, not bytes. Where the functions below are left out, nothing changes the count and
// it stays 0.
long long vexmire::test::liveHeapBlocks()
{
    return live.load();
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer brings its own malloc family, which these definitions would displace. GCC tells
// of it by this macro, Clang by __has_feature.
#define VEXMIRE_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXMIRE_OWN_ALLOCATOR 1
#endif
#endif

#ifndef VEXMIRE_OWN_ALLOCATOR

namespace {

// A failed allocation adds nothing. Relaxed order is enough, as no other data depends on the
// count.
void *counted(void *block)
{
    if (block)
        live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

} // namespace

// glibc's own allocator, under the names it exports for those who wrap it.
extern "C" {
// Calling these instead of malloc and its kin keeps the wrappers below from calling themselves.
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void *__libc_valloc(std::size_t size);
void *__libc_pvalloc(std::size_t size);
void __libc_free(void *block);

void *malloc(std::size_t size)
{
    return counted(__libc_malloc(size));
}

void *calloc(std::size_t count, std::size_t size)
{
    return counted(__libc_calloc(count, size));
}

void *realloc(void *block, std::size_t size)
{
    if (!block)
        return counted(__libc_realloc(nullptr, size));
    // A block that is moved or resized is still one block, and a failed call leaves the old one
    // alive, so neither changes the count.
    void *moved = __libc_realloc(block, size);
    // glibc frees the block for a size of 0 and returns nothing.
    if (size == 0 && !moved)
        live.fetch_sub(1, std::memory_order_relaxed);
    return moved;
}

void free(void *block)
{
    if (block)
        live.fetch_sub(1, std::memory_order_relaxed);
    __libc_free(block);
}

void *memalign(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

void *valloc(std::size_t size)
{
    return counted(__libc_valloc(size));
}

void *pvalloc(std::size_t size)
{
    return counted(__libc_pvalloc(size));
}

int posix_memalign(void **result, std::size_t alignment, std::size_t size)
{
    // With 8-byte pointers, 24 passes the first test but fails the second, as 24 & 23 is 16.
    // Errors are returned, and *result is then left untouched.
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *block = counted(__libc_memalign(alignment, size));
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}
}

#endif
