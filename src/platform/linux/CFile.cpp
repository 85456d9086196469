#include "platform/CFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileKindError.h"

namespace {

// As fopen makes files: the process's umask decides.
constexpr mode_t kNewFileMode = 0666;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// No error when the descriptor's file is a plain one; else why not.
std::error_code CheckPlainFile(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return LastError();
    }
    return S_ISREG(status.st_mode) ? std::error_code() : FileKindError::NotPlainFile;
}

} // namespace

CFile OpenCFile(const std::string& path, const char* mode, std::error_code& error) {
    CFile file(std::fopen(path.c_str(), mode));
    error = file ? std::error_code() : LastError();
    return file;
}

CFile OpenPlainFileToAppend(const std::string& path, std::error_code& error) {
    // O_NONBLOCK: a FIFO or device at the name is not waited on before fstat refuses it.
    const int fd = ::open(
        path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK,
        kNewFileMode);
    if (fd < 0) {
        // With O_NOFOLLOW, what ELOOP says is that the name is a link.
        error = errno == ELOOP ? FileKindError::Link : LastError();
        return nullptr;
    }
    error = CheckPlainFile(fd);
    if (error) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "a+b");
    if (file == nullptr) {
        error = LastError();
        ::close(fd);
    }
    return CFile(file);
}

std::optional<std::uint64_t> CFileSize(std::FILE* file) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

bool TruncateCFile(std::FILE* file, std::uint64_t size) {
    return ::ftruncate(::fileno(file), static_cast<off_t>(size)) == 0;
}
