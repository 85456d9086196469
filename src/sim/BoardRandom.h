#pragma once

#include <cstdint>
#include <random>

// The board's random engines: the same sequence on every platform for a given seed and stream.
using BoardEngine = std::minstd_rand;

enum class BoardStream : std::uint32_t { Environment, ChipRegisters };

inline BoardEngine SeededEngine(std::uint32_t seed, BoardStream stream) {
    std::seed_seq sequence{seed, static_cast<std::uint32_t>(stream)};
    return BoardEngine(sequence);
}
