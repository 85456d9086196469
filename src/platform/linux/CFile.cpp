#include "platform/CFile.h"

#include <sys/stat.h>
#include <unistd.h>

CFile OpenCFile(const std::string& path, const char* mode) {
    return CFile(std::fopen(path.c_str(), mode));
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
