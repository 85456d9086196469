#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Collectors read the file from accounts of their own.
constexpr mode_t kFileMode = 0644;
constexpr mode_t kOwnerOnlyMode = 0600;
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

std::error_code LastError() {
    return {errno, std::generic_category()};
}

} // namespace

std::error_code WriteFileAtomically(const std::string& path, std::string_view content,
                                    FileReaders readers) {
    // A new file of an unguessable name, made by this call (O_EXCL): never one planted there,
    // and never a link followed to another file.
    std::string temporary = path + kTemporaryPattern;
    const int fd = ::mkostemps(temporary.data(), kTemporarySuffixLength, O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return LastError();
    }
    const bool written =
        ::fchmod(fd, readers == FileReaders::OwnerOnly ? kOwnerOnlyMode : kFileMode) == 0 &&
        WriteAll(fd, content);
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        const std::error_code error(written ? errno : writeErrno, std::generic_category());
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::error_code error = LastError();
        ::unlink(temporary.c_str());
        return error;
    }
    return {};
}
