#pragma once

#include <cstddef>

// The bytes this thread asks of the global operator new, in any of its forms, while one lives
// (linking this in puts counting forms of operator new, and their operator delete, in place of
// the library's).
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    std::size_t Bytes() const { return m_bytes; }

private:
    std::size_t m_bytes = 0;
    std::size_t* m_outer;
};
