/*
 * Checks the text IopermRefusalText builds from a port range and an errno value. It starts with
 * the ports in lowercase hex and strerror's message. For EPERM and ENOSYS a hint about what to do
 * follows, while for EINVAL nothing follows. The file is built only on Linux.
 */
#if defined(__linux__)

#include "platform/linux/IopermRefusalText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Each refusal names the ports and the system's reason, and says what it means for the user.
TEST(IopermRefusalText, SaysWhatTheRefusalMeans) {
    const struct {
        int error;
        const char* meaning;
    } cases[] = {
        {EPERM, "run as root or with CAP_SYS_RAWIO"},
        {ENOSYS, "virtual machines and containers"},
    };
    for (const auto& c : cases) {
        const std::string text = IopermRefusalText({0x295, 0x296}, c.error);
        SCOPED_TRACE(text);
        // rfind starting at position 0 can only match at the start, so this checks a prefix.
        EXPECT_EQ(
            text.rfind(std::string("ioperm refused ports 0x295-0x296: ") + std::strerror(c.error),
                       0),
            0u);
        EXPECT_NE(text.find(c.meaning), std::string::npos);
    }
}

TEST(IopermRefusalText, AnOtherReasonIsGivenAlone) {
    EXPECT_EQ(IopermRefusalText({0x1C40, 0x1C4F}, EINVAL),
              std::string("ioperm refused ports 0x1c40-0x1c4f: ") + std::strerror(EINVAL));
}

} // namespace

#endif
