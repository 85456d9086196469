#include "platform/linux/IopermRefusalText.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kPrivilegeHint =
    " (run as root or with CAP_SYS_RAWIO; kernel lockdown refuses everyone)";
// ENOSYS: a kernel built without ioperm, or a sandbox's system-call layer in its place.
constexpr const char* kNoPortAccessHint =
    " (this system gives no I/O port access, as in most virtual machines and containers: only "
    "the system running directly on the board can read its hardware monitor)";

} // namespace

std::string IopermRefusalText(const PortRange& range, int error) {
    std::string text = "ioperm refused ports " + HexText(range) + ": " + std::strerror(error);
    if (error == EPERM) {
        text += kPrivilegeHint;
    } else if (error == ENOSYS) {
        text += kNoPortAccessHint;
    }
    return text;
}
