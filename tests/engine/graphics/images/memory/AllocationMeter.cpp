/*
 * Keeps a process-wide total of held heap bytes and its highest value, fed from one of two sources
 * chosen at build time: a sanitizer's allocation hooks, or replacements for the malloc family that
 * forward to glibc. Either way a block passes through Added when it is taken and Removed when it
 * is given back, on whatever thread that happens. Reset notes the current total as the base that
 * PeakAdded subtracts, so it has to come before the work being measured.
 */
#include "AllocationMeter.h"

#include <atomic>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTO_METER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTO_METER_SANITIZER 1
#endif

namespace {

std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gPeak{0};
std::atomic<int64_t> gBase{0};

void Added(int64_t bytes)
{
    // fetch_add returns the total before the addition, so the bytes are added once more.
    const int64_t held = gHeld.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak. With 120 held and a peak of 100, the loop ends without
    // storing if another thread has raised the peak to 130.
    while (held > peak && !gPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}

void Removed(int64_t bytes)
{
    gHeld.fetch_sub(bytes, std::memory_order_relaxed);
}

} // namespace

#ifdef KESTO_METER_SANITIZER

// The sanitizers' allocator interface (their header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);

namespace {

void OnMalloc(const volatile void*, size_t size)
{
    Added(int64_t(size));
}

void OnFree(const volatile void* pointer)
{
    if (pointer)
        Removed(int64_t(__sanitizer_get_allocated_size(pointer)));
}

// Installed before main: everything allocated later is counted.
[[maybe_unused]] const int gHooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

} // namespace

#else

// glibc's own allocator under its internal names; each block is counted at its usable size, the
// same on the way in and out.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t size) noexcept
{
    void* block = __libc_malloc(size);
    if (block)
        Added(int64_t(malloc_usable_size(block)));
    return block;
}

void free(void* block) noexcept
{
    if (block)
        Removed(int64_t(malloc_usable_size(block)));
    __libc_free(block);
}

void* calloc(size_t count, size_t size) noexcept
{
    void* block = __libc_calloc(count, size);
    if (block)
        Added(int64_t(malloc_usable_size(block)));
    return block;
}

void* realloc(void* old, size_t size) noexcept
{
    // Read before the call, since the old block may be gone afterwards.
    const int64_t before = old ? int64_t(malloc_usable_size(old)) : 0;
    void* block = __libc_realloc(old, size);
    if (block) {
        Removed(before);
        Added(int64_t(malloc_usable_size(block)));
    } else if (size == 0) {
        // glibc frees the block for size 0 and returns null. After any other null the old block
        // still exists and stays counted.
        Removed(before);
    }
    return block;
}

void* memalign(size_t alignment, size_t size) noexcept
{
    void* block = __libc_memalign(alignment, size);
    if (block)
        Added(int64_t(malloc_usable_size(block)));
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    // The counting happens in memalign; doing it here too would count the block twice.
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) noexcept
{
    void* block = memalign(alignment, size);
    if (!block)
        return 12; // ENOMEM
    *result = block;
    return 0;
}
}

#endif

namespace AllocationMeter {

void Reset()
{
    const int64_t held = gHeld.load();
    gBase.store(held);
    gPeak.store(held);
}

int64_t PeakAdded()
{
    // With 500 bytes held at Reset and a later peak of 800, this gives 300.
    return gPeak.load() - gBase.load();
}

} // namespace AllocationMeter
