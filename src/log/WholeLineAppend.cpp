#include "log/WholeLineAppend.h"

#include "platform/CFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <system_error>

namespace {

constexpr std::size_t kReadBlockBytes = 4096;

// What failed, and the C library's reason when it gave one.
std::string FailureText(std::string_view action) {
    const int code = errno;
    return std::string(action) + (code != 0 ? ": " + std::generic_category().message(code) : "");
}

// The length of the file's whole lines: a last line without its line end (a row cut short by a
// crash or a failed write) is not counted. None when the file cannot be read.
std::optional<std::uint64_t> WholeLinesLength(std::FILE* file, std::uint64_t size) {
    char block[kReadBlockBytes];
    for (std::uint64_t end = size; end > 0;) {
        const std::uint64_t start = end > sizeof block ? end - sizeof block : 0;
        const auto length = static_cast<std::size_t>(end - start);
        if (std::fseek(file, static_cast<long>(start), SEEK_SET) != 0 ||
            std::fread(block, 1, length, file) != length) {
            return std::nullopt;
        }
        for (std::size_t i = length; i > 0; --i) {
            if (block[i - 1] == '\n') {
                return start + i;
            }
        }
        end = start;
    }
    return 0;
}

} // namespace

std::string AppendWholeLines(const std::string& file, std::string_view header,
                             std::string_view rows) {
    std::error_code openError;
    CFile out = OpenPlainFileToAppend(file, openError);
    if (!out) {
        return "cannot open: " + openError.message();
    }
    errno = 0; // for the reasons below, set only by a call that fails
    // Unbuffered: a failed write leaves nothing behind to be written at close.
    std::setvbuf(out.get(), nullptr, _IONBF, 0);
    const std::optional<std::uint64_t> size = CFileSize(out.get());
    if (!size) {
        return FailureText("cannot read its size");
    }
    const std::optional<std::uint64_t> previousSize = WholeLinesLength(out.get(), *size);
    if (!previousSize) {
        return FailureText("cannot read its last line");
    }
    if (*previousSize != *size && !TruncateCFile(out.get(), *previousSize)) {
        return FailureText("cannot cut back its unfinished last line");
    }
    std::fseek(out.get(), 0, SEEK_END); // from reading to writing
    const std::string text =
        (*previousSize == 0 ? std::string(header) : std::string()) + std::string(rows);
    if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size()) {
        const std::string reason = FailureText("cannot write");
        TruncateCFile(out.get(), *previousSize);
        return reason;
    }
    if (std::fclose(out.release()) != 0) {
        return FailureText("cannot write");
    }
    return {};
}
