#pragma once

#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <optional>

// The stub library beside the test executable reads its mode ("grant", "refuse") when access is
// requested; a test sets it, and it is gone again after the test.
class WinIoStubMode : public ::testing::Test {
protected:
    void Set(const char* mode) {
        m_mode.reset();
        m_mode.emplace("SORVANE_WINIO_STUB", mode);
    }

private:
    std::optional<ScopedEnvironmentVariable> m_mode;
};
