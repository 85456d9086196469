#include "TempFolder.h"

#include <random>
#include <string>

TempFolder::TempFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    // Tests of other processes make folders here at the same time: the name taken is the one
    // this call created.
    do {
        m_path = base / ("sorvane-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(m_path));
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}
