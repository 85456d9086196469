// The service's command line, its folder's access list and `service` from a console.
#include "ctl/Sorvanectl.h"
#include "ctl/win/ServiceCommandLine.h"
#include "platform/win/AdminOnlyFolder.h"
#include "platform/win/CodePageText.h"
#include "platform/win/ServiceSettingsFolder.h"
#include "platform/win/Win32Error.h"
#include "support/TempFolder.h"

#include <windows.h>

#include <sddl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// One expectation: a program path, its arguments and the exact line ServiceCommandLine must build
// from them.
struct CommandLineCase {
    std::wstring program;
    std::vector<std::wstring> arguments;
    std::wstring expected;
};

// What CommandLineToArgvW reads back from a command line.
std::vector<std::wstring> Split(const std::wstring& line) {
    // CommandLineToArgvW parses a whole command line, so element 0 is the program and count is the
    // number of elements.
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> split(arguments, arguments + count);
    // The array is one allocation, freed with LocalFree after its strings have been copied.
    LocalFree(arguments);
    return split;
}

TEST(ServiceCommandLine, QuotesTheProgramAndGivesEveryArgumentBack) {
    // The cases cover spaces in the program and in an argument, a trailing backslash, and embedded
    // quotes with an empty argument. In the last case `say "hi"` becomes "say \"hi\"", each quote
    // escaped by a backslash. The empty argument becomes "" so that parsing does not drop it.
    const CommandLineCase cases[] = {
        {L"C:\\Program Files\\Sorvane\\sorvanectl.exe",
         {L"service", L"run"},
         L"\"C:\\Program Files\\Sorvane\\sorvanectl.exe\" service run"},
        {L"C:\\Sorvane\\sorvanectl.exe",
         {L"service", L"run", L"--simulate", L"--config", L"C:\\Sorvane data\\settings.json"},
         L"\"C:\\Sorvane\\sorvanectl.exe\" service run --simulate --config "
         L"\"C:\\Sorvane data\\settings.json\""},
        // A folder ending in a backslash: doubled before the closing quote, or the quote is lost.
        {L"C:\\Program Files\\Sorvane\\sorvanectl.exe",
         {L"--config", L"C:\\my settings\\"},
         L"\"C:\\Program Files\\Sorvane\\sorvanectl.exe\" --config \"C:\\my settings\\\\\""},
        {L"C:\\x.exe", {L"say \"hi\"", L""}, L"\"C:\\x.exe\" \"say \\\"hi\\\"\" \"\""},
    };
    // Two checks per case: the exact text, and a round trip through Split giving back the program
    // followed by every argument unchanged.
    for (const CommandLineCase& c : cases) {
        const std::wstring line = ServiceCommandLine(c.program, c.arguments);
        EXPECT_EQ(line, c.expected);
        std::vector<std::wstring> expected{c.program};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(Split(line), expected);
    }
}

// The exit code and error text of one run inside the test process.
struct CtlRun {
    int exit;
    std::string err;
};

CtlRun Ctl(const std::vector<std::string>& arguments) {
    // The temporary files take what RunSorvanectl writes. Standard output is closed unread.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int exit = RunSorvanectl(arguments, out, err);
    // The write position is at the end, so the file is rewound before it is read.
    std::rewind(err);
    std::string text;
    // The character is read into an int so EOF stays distinct from a byte of text.
    for (int c; (c = std::fgetc(err)) != EOF;) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(out);
    std::fclose(err);
    return {exit, text};
}

TEST(ServiceSubcommand, FromAConsoleRunExplainsItselfAndUsageErrorsExit2) {
    // Outside the service control manager, "service run" exits 2 with an explanation instead of
    // running.
    const CtlRun run = Ctl({"service", "run", "--simulate"});
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find("service control manager starts"), std::string::npos) << run.err;
    // The usage errors are: no subcommand, an unknown one, an extra argument and an unusable
    // --listen value. Each must exit 2, and wrong.back() labels the failing case.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"service"},
                                                  {"service", "restart"},
                                                  {"service", "start", "now"},
                                                  {"service", "install", "--listen", "x"}}) {
        EXPECT_EQ(Ctl(wrong).exit, 2) << wrong.back();
    }
}

// The access each trustee's own entries allow, with the inheritance flags every entry carries.
struct ListEntries {
    // Masks are ORed per SID, so two allow entries for one trustee merge into one.
    std::map<std::wstring, ACCESS_MASK> allowed; // by SID string
    // One flags byte per allow entry, in list order. The flags of other entry types are not kept.
    std::vector<BYTE> inheritance;
    // Set by any entry that is not an access-allowed entry. Such an entry adds nothing to allowed.
    bool denies = false;
};

ListEntries EntriesOf(PACL list) {
    ListEntries entries;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        GetAce(list, i, &entry);
        const auto* header = static_cast<ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            entries.denies = true;
            continue;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        wchar_t* sid = nullptr;
        // SidStart is the first part of the SID stored inline at the end of the entry.
        ConvertSidToStringSidW(&allowed->SidStart, &sid);
        entries.allowed[sid] |= allowed->Mask;
        entries.inheritance.push_back(header->AceFlags);
        LocalFree(sid);
    }
    return entries;
}

std::wstring SidText(WELL_KNOWN_SID_TYPE who) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    // A null domain is enough for the built-in and local-system SIDs asked for here.
    CreateWellKnownSid(who, nullptr, sid, &size);
    wchar_t* text = nullptr;
    ConvertSidToStringSidW(sid, &text);
    const std::wstring result = text;
    LocalFree(text);
    return result;
}

// Wine keeps no security descriptor on its files, so the folder's list cannot be read back
// there: the list given to the folder is read as the system reads it.
TEST(AdminOnlyFolder, OnlyAdministratorsAndSystemWriteUsersReadNothingInherited) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Parses the folder's SDDL constant into a descriptor that is freed with LocalFree below.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        kAdminOnlyFolderAccess, SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // SE_DACL_PROTECTED blocks entries inherited from the parent folder.
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited from ProgramData";
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    wchar_t* ownerText = nullptr;
    ConvertSidToStringSidW(owner, &ownerText);
    EXPECT_EQ(std::wstring(ownerText), SidText(WinBuiltinAdministratorsSid));
    LocalFree(ownerText);
    BOOL present = FALSE;
    PACL list = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    ASSERT_TRUE(present && list != nullptr);
    const ListEntries entries = EntriesOf(list);
    // list points into descriptor, so the descriptor is freed only after EntriesOf has copied what
    // it needs.
    LocalFree(descriptor);

    // Every right that changes the folder, its contents, its list or its owner.
    constexpr ACCESS_MASK kWrite = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                   FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                   WRITE_OWNER;
    EXPECT_FALSE(entries.denies);
    // Exactly three trustees: administrators, SYSTEM and users. Any other trustee fails here.
    EXPECT_EQ(entries.allowed.size(), 3u);
    for (const WELL_KNOWN_SID_TYPE writer : {WinBuiltinAdministratorsSid, WinLocalSystemSid}) {
        EXPECT_EQ(entries.allowed.at(SidText(writer)) & kWrite, kWrite) << writer;
    }
    const ACCESS_MASK users = entries.allowed.at(SidText(WinBuiltinUsersSid));
    EXPECT_EQ(users & kWrite, 0u);
    // Users must keep read and traverse, so they can list and enter the folder, but hold none of
    // kWrite.
    EXPECT_EQ(users & (FILE_GENERIC_READ | FILE_TRAVERSE), FILE_GENERIC_READ | FILE_TRAVERSE);
    for (const BYTE flags : entries.inheritance) {
        // Each entry must carry object and container inherit without inherit-only. It then applies
        // to the folder itself and to the files and folders made in it.
        EXPECT_EQ(flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    }
}

TEST(AdminOnlyFolder, IsMadeAndAnExistingOneIsTakenOver) {
    const TempFolder temp;
    const auto folder = temp.Path() / "sorvane admin-only test";
    const std::string path = Utf8FromWide(folder.wstring());
    // A second call on the existing folder must also succeed, taking it over instead of failing
    // because it exists.
    EXPECT_EQ(CreateAdminOnlyFolder(path), std::error_code());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(CreateAdminOnlyFolder(path), std::error_code());
}

// A file and a folder planted before install are taken over with the folder.
TEST(AdminOnlyFolder, TakesOverWhatWasPlantedInIt) {
    const TempFolder temp;
    const auto folder = temp.Path() / "sorvane admin-only test";
    // The planted contents are an empty subfolder and an empty settings file, and the call must
    // still succeed.
    std::filesystem::create_directories(folder / "planted folder");
    std::FILE* planted = _wfopen((folder / "settings.json").c_str(), L"wb");
    ASSERT_NE(planted, nullptr);
    std::fclose(planted);
    EXPECT_EQ(CreateAdminOnlyFolder(Utf8FromWide(folder.wstring())), std::error_code());
}

// The service's environment is made for its account: under Wine %ProgramData% there is
// C:\users\Public, while every console sees C:\ProgramData.
TEST(ServiceSettingsFolder, IsTheSystemsProgramDataWhateverTheEnvironmentSays) {
    // A missing variable is kept as an empty string.
    const wchar_t* before = _wgetenv(L"ProgramData");
    const std::wstring kept = before != nullptr ? before : L"";
    // A different value is set to show that ServiceSettingsFolder does not read the environment.
    _wputenv(L"ProgramData=C:\\users\\Public");
    const std::string folder = ServiceSettingsFolder();
    // Restored before the check, so the tests that follow see the original value. Setting
    // "ProgramData=" removes the variable if it had none.
    _wputenv((L"ProgramData=" + kept).c_str());
    EXPECT_EQ(folder, "C:\\ProgramData\\Sorvane");
}

TEST(Win32Error, MessageIsTheSystemsTextWithoutItsFullStopAndTheNumber) {
    // ERROR_ACCESS_DENIED is 5, so the message must end in " (error 5)".
    const std::string denied = Win32Error(ERROR_ACCESS_DENIED).message();
    const std::string number = " (error 5)";
    ASSERT_GT(denied.size(), number.size()) << denied;
    EXPECT_EQ(denied.substr(denied.size() - number.size()), number);
    // The character before that suffix must be alphanumeric, which shows that the system text's
    // full stop and line break were removed.
    const char last = denied[denied.size() - number.size() - 1];
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(last))) << denied;
    // A code with no system text gives only "error" and its decimal value: 0x2000FFFF is
    // 536936447.
    EXPECT_EQ(Win32Error(0x2000FFFF).message(), "error 536936447");
    EXPECT_TRUE(IsWin32Error(Win32Error(ERROR_ACCESS_DENIED), ERROR_ACCESS_DENIED));
    // A generic-category error is not taken as the Win32 code, even when its meaning matches.
    EXPECT_FALSE(
        IsWin32Error(std::make_error_code(std::errc::permission_denied), ERROR_ACCESS_DENIED));
}

} // namespace
