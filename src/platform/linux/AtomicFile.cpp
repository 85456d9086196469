#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Collectors read the file from accounts of their own.
constexpr mode_t kFileMode = 0644;
// mkstemp's pattern: six characters it picks, then a suffix that no collector reads.
constexpr const char* kTemporaryPattern = ".XXXXXX.tmp";
constexpr int kTemporarySuffixLength = 4;

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::fsync(fd) == 0;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    // A new file of an unguessable name, made by this call (O_EXCL): never one planted there,
    // and never a link followed to another file.
    std::string temporary = path + kTemporaryPattern;
    const int fd = ::mkostemps(temporary.data(), kTemporarySuffixLength, O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = path + kTemporaryPattern + ": " + std::strerror(errno);
        return false;
    }
    const bool written = ::fchmod(fd, kFileMode) == 0 && WriteAll(fd, content);
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        error = temporary + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
