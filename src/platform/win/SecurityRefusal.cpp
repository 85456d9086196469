/*
 * Gives SecurityRefusal values an error category, so they can travel as std::error_code; message()
 * maps each known refusal to a sentence and any other value to "refused".
 */
#include "platform/win/SecurityRefusal.h"

#include <string>

namespace {

class SecurityRefusalCategoryImpl final : public std::error_category {
public:
    const char* name() const noexcept override { return "security refusal"; }

    std::string message(int refusal) const override {
        switch (static_cast<SecurityRefusal>(refusal)) {
        case SecurityRefusal::ReparsePoint:
            return "a link or junction (reparse point) is not followed";
        case SecurityRefusal::ChangeableByUsers:
            return "users who are not administrators can change it";
        }
        return "refused";
    }
};

} // namespace

const std::error_category& SecurityRefusalCategory() {
    // A single static object, because error categories compare by address.
    static const SecurityRefusalCategoryImpl category;
    return category;
}
