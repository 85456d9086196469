#include "platform/CFile.h"

#include <io.h>

#include <string>

#include "platform/win/CodePageText.h"

CFile OpenCFile(const std::string& path, const char* mode) {
    const std::string_view narrow(mode);
    const std::wstring wide(narrow.begin(), narrow.end());
    return CFile(_wfopen(WideFromUtf8(path).c_str(), wide.c_str()));
}

std::optional<std::uint64_t> CFileSize(std::FILE* file) {
    const __int64 size = _filelengthi64(_fileno(file));
    if (size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size);
}

bool TruncateCFile(std::FILE* file, std::uint64_t size) {
    return _chsize_s(_fileno(file), static_cast<__int64>(size)) == 0;
}
