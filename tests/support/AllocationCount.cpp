/*
 * Replaces every global operator new and delete so that the bytes a thread allocates can be
 * counted. An AllocationCount points the thread-local counter at its own total and restores the
 * previous pointer when destroyed, so counts nest and only the innermost live one grows. Plain
 * forms use malloc and free, aligned forms use the platform's aligned allocator, and each delete
 * form releases through the allocator its matching new form used.
 */
#include "AllocationCount.h"

#include <cstdlib>
#include <new>

#ifdef _WIN32
#include <malloc.h>
#endif

namespace {

// Null while no AllocationCount lives on this thread, so allocations then go uncounted.
thread_local std::size_t* t_counter = nullptr;

void Count(std::size_t size) {
    if (t_counter != nullptr) {
        *t_counter += size;
    }
}

// Every form of operator new and delete is replaced, so that none of the library's (a
// sanitizer's among them) ever meets memory of the other kind.
void* Allocate(std::size_t size) noexcept {
    Count(size);
    // A request for 0 bytes still gets a distinct pointer by asking malloc for 1 byte; the count
    // records the 0 that was asked.
    return std::malloc(size == 0 ? 1 : size);
}

void* AlignedAllocate(std::size_t size, std::align_val_t alignment) noexcept {
    Count(size);
    const auto align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc requires; e.g. 40
    // bytes at alignment 32 becomes 64.
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
#ifdef _WIN32
    return _aligned_malloc(rounded, align);
#else
    return std::aligned_alloc(align, rounded);
#endif
}

void AlignedRelease(void* memory) noexcept {
#ifdef _WIN32
    _aligned_free(memory);
#else
    std::free(memory);
#endif
}

// Lets the throwing forms turn a null from the allocator into std::bad_alloc, while the nothrow
// forms hand the null back.
void* OrThrow(void* memory) {
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace

// The outer counter is saved here and restored in the destructor, so while an inner count lives
// the outer one sees none of its bytes.
AllocationCount::AllocationCount() : m_outer(t_counter) {
    t_counter = &m_bytes;
}

AllocationCount::~AllocationCount() {
    t_counter = m_outer;
}

void* operator new(std::size_t size) {
    return OrThrow(Allocate(size));
}

void* operator new[](std::size_t size) {
    return OrThrow(Allocate(size));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return OrThrow(AlignedAllocate(size, alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    return OrThrow(AlignedAllocate(size, alignment));
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AlignedAllocate(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AlignedAllocate(size, alignment);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept {
    AlignedRelease(memory);
}

void operator delete[](void* memory, std::align_val_t) noexcept {
    AlignedRelease(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    AlignedRelease(memory);
}

void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    AlignedRelease(memory);
}

void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    AlignedRelease(memory);
}

void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    AlignedRelease(memory);
}
