/*
 * Gives FileKindError its own std::error_category, so its values turn into std::error_code and
 * read as one-line messages.
 */
#include "platform/FileKindError.h"

#include <string>

namespace {

class FileKindCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "file kind"; }

    std::string message(int value) const override {
        switch (static_cast<FileKindError>(value)) {
        case FileKindError::Link:
            return "a link (not followed)";
        case FileKindError::NotPlainFile:
            return "not a plain file";
        }
        // Any value outside the enum, such as 0, falls through the switch to this text.
        return "unknown file kind error";
    }
};

} // namespace

std::error_code make_error_code(FileKindError error) {
    // A single category object serves the process, because error_code compares categories by
    // address.
    static const FileKindCategory category;
    return {static_cast<int>(error), category};
}
