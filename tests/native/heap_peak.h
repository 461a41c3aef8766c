#pragma once
// The most heap memory a piece of code holds at once, counted by the address sanitizer's
// allocator, which sees every malloc and new of the process: a real measurement of what a
// reader allocates, independent of the reader's own bookkeeping. Tests that use it skip
// in a build without the sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define FOLIO_HEAP_PEAK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLIO_HEAP_PEAK 1
#endif
#endif

#ifdef FOLIO_HEAP_PEAK
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace folio::test {

namespace heap_detail {
inline std::atomic<bool> counting{false};
inline std::atomic<std::int64_t> live{0};
inline std::atomic<std::int64_t> peak{0};
#ifdef FOLIO_HEAP_PEAK
inline void onMalloc(const volatile void*, std::size_t size) {
    if (!counting.load(std::memory_order_relaxed)) return;
    std::int64_t now = live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t before = peak.load();
    while (now > before && !peak.compare_exchange_weak(before, now)) {
    }
}
inline void onFree(const volatile void* p) {
    if (!counting.load(std::memory_order_relaxed) || !p) return;
    live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)));
}
#endif
}  // namespace heap_detail

inline constexpr bool kHeapPeakAvailable =
#ifdef FOLIO_HEAP_PEAK
    true;
#else
    false;
#endif

// Runs fn and returns the largest number of bytes it held on the heap at one time (what it
// allocated and had not yet freed), 0 without the sanitizer.
template <typename Fn>
std::int64_t heapPeakOf(Fn&& fn) {
#ifdef FOLIO_HEAP_PEAK
    static const bool installed = [] {
        __sanitizer_install_malloc_and_free_hooks(heap_detail::onMalloc, heap_detail::onFree);
        return true;
    }();
    (void)installed;
#endif
    heap_detail::live = 0;
    heap_detail::peak = 0;
    heap_detail::counting = true;
    fn();
    heap_detail::counting = false;
    return heap_detail::peak.load();
}

}  // namespace folio::test
