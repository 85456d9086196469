// Which files the service may be handed: the rights check on security descriptors as the system
// writes them, and the check of a real file under Wine, which reports its own user as every
// file's owner.
#include "platform/win/AdministratorsOnlyFile.h"
#include "platform/win/CodePageText.h"
#include "platform/win/SecurityRefusal.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The administrator who installs, in the cases below.
constexpr const wchar_t* kInstaller = L"S-1-5-21-1-2-3-1001";

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

LocalMemory DescriptorOf(const std::wstring& text) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor,
                                                         nullptr);
    return LocalMemory(descriptor);
}

struct RightsCase {
    const wchar_t* descriptor;
    ACCESS_MASK rights;
    bool othersMayChange;
};

TEST(AdministratorsOnlyFile, OnlyAdministratorsSystemTrustedInstallerAndTheInstallerMayChange) {
    constexpr ACCESS_MASK kFile = kFileChangeRights;
    constexpr ACCESS_MASK kFolder = kFolderChangeRights;
    const RightsCase cases[] = {
        // The service's own folder's list; users read.
        {L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FRFX;;;BU)", kFile, false},
        // What Wine reports for every file: its user, SYSTEM, everyone reading.
        {L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;SY)(A;;FA;;;S-1-5-21-1-2-3-1001)(A;;0x1200a9;;;WD)",
         kFile, false},
        {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:(A;;FA;;;S-1-5-80-"
         L"956008885-3418522649-1831038044-1853292631-2271478464)(A;;FR;;;BU)",
         kFile, false},
        // Entries that do not apply to the object itself, and the owner's rights of an admin.
        {L"O:BAD:(A;OICIIO;FA;;;CO)(A;OICIIO;FA;;;BU)(A;;FA;;;S-1-3-4)", kFile, false},
        // Users may create files and folders beside it (as in C:\), not delete or replace them.
        {L"O:SYD:(A;;0x100006;;;AU)(A;;FA;;;BA)", kFolder, false},
        // A user as owner may always change the list.
        {L"O:BUD:(A;;FA;;;BA)", kFile, true},
        {L"O:S-1-5-21-1-2-3-1002D:(A;;FA;;;BA)", kFile, true},
        {L"O:BAD:(A;;FA;;;BU)", kFile, true},
        {L"O:BAD:(A;;GW;;;AU)", kFile, true},
        {L"O:BAD:(A;;GA;;;S-1-5-21-1-2-3-1002)", kFile, true},
        {L"O:BAD:(A;;SD;;;IU)", kFile, true},
        {L"O:BAD:(A;;WD;;;WD)", kFile, true},
        {L"O:BAD:(A;;0x2;;;BU)", kFile, true},
        {L"O:BAD:(A;;0x40;;;BU)", kFolder, true},
        {L"O:BAD:(A;;WO;;;BU)", kFolder, true},
        // A deny before an allow is not weighed: refused all the same.
        {L"O:BAD:(D;;FA;;;BU)(A;;FA;;;BU)", kFile, true},
    };
    PSID installer = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(kInstaller, &installer));
    const LocalMemory heldInstaller(installer);
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(Utf8FromWide(c.descriptor));
        const LocalMemory descriptor = DescriptorOf(c.descriptor);
        ASSERT_NE(descriptor.get(), nullptr);
        EXPECT_EQ(OthersMayChange(descriptor.get(), c.rights, installer), c.othersMayChange);
    }
}

// No list at all lets everyone do everything. Made by hand: Wine reads "D:NO_ACCESS_CONTROL" as an
// empty list, which lets no one do anything.
TEST(AdministratorsOnlyFile, NoListAtAllLetsEveryoneChange) {
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, administrators, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_TRUE(OthersMayChange(&descriptor, kFileChangeRights, nullptr));
}

TEST(AdministratorsOnlyFile, AFileOfTheInstallersOwnIsAcceptedAFolderOrNothingIsNot) {
    const TempFolder temp;
    const std::string folder = Utf8FromWide(temp.Path().wstring());
    const std::string file = folder + "\\settings.json";
    WriteWholeFile(temp.Path() / "settings.json", "{}");
    EXPECT_EQ(CheckAdministratorsOnlyFile(file), std::error_code());
    EXPECT_EQ(CheckAdministratorsOnlyFile(folder), std::errc::is_a_directory);
    EXPECT_TRUE(CheckAdministratorsOnlyFile(folder + "\\missing.json"));
}

} // namespace
