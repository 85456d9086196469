/*
 * Checks the UTF-8 path helpers against per-platform tables: on Windows both slash and backslash
 * separate names, elsewhere only slash does. JoinPath adds a separator only when the folder lacks
 * a trailing one, and an empty folder yields the name alone.
 */
#include "platform/Utf8Path.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* folder;
    const char* name;
    const char* joined;
};

struct ParentCase {
    const char* path;
    const char* parent;
};

#ifdef _WIN32
constexpr PathCase kJoins[] = {
    {"C:\\Users\\x\\AppData", "Sorvane", "C:\\Users\\x\\AppData\\Sorvane"},
    {"D:\\logs\\", "a.csv", "D:\\logs\\a.csv"},
    {"D:/logs/", "a.csv", "D:/logs/a.csv"},
    {"", "a.csv", "a.csv"},
};
constexpr ParentCase kParents[] = {
    {"C:\\Users\\x\\settings.json", "C:\\Users\\x"},
    {"C:\\settings.json", "C:\\"},
    {"C:/a//b.json", "C:/a"},
    {"\\\\server\\share\\b.json", "\\\\server\\share"},
    {"b.json", ""},
};
#else
constexpr PathCase kJoins[] = {
    {"/home/x/.config", "sorvane", "/home/x/.config/sorvane"},
    {"/var/log/", "a.csv", "/var/log/a.csv"},
    {"/", "a.csv", "/a.csv"},
    {"", "a.csv", "a.csv"},
};
constexpr ParentCase kParents[] = {
    {"/home/x/.config/sorvane/settings.json", "/home/x/.config/sorvane"},
    {"/settings.json", "/"},
    {"logs//a.csv", "logs"},
    {"a\\b.json", ""}, // a backslash is part of a name here
    {"b.json", ""},
};
#endif

TEST(Utf8PathTest, JoinsWithOneSeparator) {
    for (const PathCase& c : kJoins) {
        EXPECT_EQ(JoinPath(c.folder, c.name), c.joined);
    }
}

TEST(Utf8PathTest, ParentFolderKeepsTheRoot) {
    for (const ParentCase& c : kParents) {
        EXPECT_EQ(ParentFolder(c.path), c.parent) << c.path;
    }
}

} // namespace
