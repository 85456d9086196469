#include "AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t* t_counter = nullptr;

} // namespace

AllocationCount::AllocationCount() : m_outer(t_counter) {
    t_counter = &m_bytes;
}

AllocationCount::~AllocationCount() {
    t_counter = m_outer;
}

void* operator new(std::size_t size) {
    if (t_counter != nullptr) {
        *t_counter += size;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
