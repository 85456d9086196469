/*
 * ReadUiLanguage maps a settings section to a language: only a language member holding exactly the
 * string en gives English; a missing member, other spelling or case, a non-string or a section
 * that is not an object gives Chinese. WithUiLanguage returns the section with that member set,
 * keeping the others.
 */
#include "settings/UiLanguageSetting.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

struct ReadCase {
    const char* section;
    UiLanguage language;
};

TEST(UiLanguageSettingTest, OnlyEnSwitchesToEnglish) {
    const ReadCase cases[] = {
        {R"({})", UiLanguage::Chinese},
        {R"({"language": "zh-CN"})", UiLanguage::Chinese},
        {R"({"language": "en"})", UiLanguage::English},
        {R"({"language": "EN"})", UiLanguage::Chinese},
        {R"({"language": "en-GB"})", UiLanguage::Chinese},
        {R"({"language": 1})", UiLanguage::Chinese},
        {R"("en")", UiLanguage::Chinese},
        {R"(null)", UiLanguage::Chinese},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(ReadUiLanguage(Json::parse(c.section)), c.language) << c.section;
    }
}

TEST(UiLanguageSettingTest, WritingKeepsTheSectionsOtherMembersAndReadsBack) {
    const Json section = Json::parse(R"({"theme": "dark", "language": "zh-CN"})");
    const Json english = WithUiLanguage(section, UiLanguage::English);
    EXPECT_EQ(english, Json::parse(R"({"theme": "dark", "language": "en"})"));
    EXPECT_EQ(ReadUiLanguage(english), UiLanguage::English);
    // A null section becomes an object holding only the language member.
    EXPECT_EQ(WithUiLanguage(Json(), UiLanguage::Chinese), Json::parse(R"({"language": "zh-CN"})"));
}

} // namespace
