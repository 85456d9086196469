#pragma once

#include <cstddef>
#include <cstdint>

// The most a settings file may hold, far beyond any real one (a few kilobytes, three levels): a
// file past either is not read at all.
constexpr std::uint64_t kSettingsFileMaxBytes = 1024 * 1024;
// Objects and arrays inside one another, the file's own object counting as the first.
constexpr std::size_t kSettingsMaxNesting = 64;
