#include "platform/RegularFileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kReadBlockBytes = 4096;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_fd; }

private:
    int m_fd;
};

RegularFileRead Failed(FileReadOutcome outcome, int error = 0) {
    return {outcome, {}, std::error_code(error, std::generic_category())};
}

} // namespace

RegularFileRead ReadRegularFile(const std::string& path, std::uint64_t maxBytes) {
    // O_NONBLOCK: opening a FIFO that no one writes returns at once instead of waiting.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) {
        // ENOTDIR: a file stands where a folder on the way should be, so nothing is at the path.
        return errno == ENOENT || errno == ENOTDIR ? Failed(FileReadOutcome::Missing)
                                                   : Failed(FileReadOutcome::Unreadable, errno);
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        return Failed(FileReadOutcome::Unreadable, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return Failed(FileReadOutcome::NotRegularFile);
    }
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        return Failed(FileReadOutcome::TooLarge);
    }
    RegularFileRead read{FileReadOutcome::Read, {}, {}};
    char block[kReadBlockBytes];
    // One byte past the limit tells a file that grew after fstat.
    while (read.text.size() <= maxBytes) {
        const ssize_t got = ::read(file.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Failed(FileReadOutcome::Unreadable, errno);
        }
        if (got == 0) {
            return read;
        }
        read.text.append(block, static_cast<std::size_t>(got));
    }
    return Failed(FileReadOutcome::TooLarge);
}
