#include "platform/AtomicFile.h"

#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

#ifndef _WIN32

namespace {

bool g_fsyncFails = false;

// While one lives, every fsync fails as a disk that cannot flush does.
class FailingFsync {
public:
    FailingFsync() { g_fsyncFails = true; }
    ~FailingFsync() { g_fsyncFails = false; }
    FailingFsync(const FailingFsync&) = delete;
    FailingFsync& operator=(const FailingFsync&) = delete;
};

} // namespace

// The test program is linked with --wrap=fsync (tests/CMakeLists.txt): the code under test
// calls this in place of the system's fsync.
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    if (g_fsyncFails) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

#endif

namespace {

constexpr const char* kTarget = "precious";
constexpr const char* kTargetText = "not to be overwritten\n";
constexpr const char* kContent = "# TYPE sorvane_ticks_total counter\nsorvane_ticks_total 7\n";

class AtomicFileTest : public ::testing::Test {
protected:
    AtomicFileTest() { WriteWholeFile(m_folder.Path() / kTarget, kTargetText); }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    fs::path File() const { return m_folder.Path() / "sorvane.prom"; }
    // Writes kContent to File(); the write must succeed.
    void WriteFile() const {
        const std::error_code error = WriteFileAtomically(Utf8(File()), kContent);
        EXPECT_FALSE(error) << error.message();
    }

    TempFolder m_folder;
};

TEST_F(AtomicFileTest, ReplacesTheFileAndLeavesNothingElse) {
    WriteWholeFile(File(), "old");
    WriteFile();
    EXPECT_EQ(ReadWholeFile(File()), kContent);
    EXPECT_EQ(Names(), (std::set<std::string>{kTarget, "sorvane.prom"}));

    EXPECT_EQ(WriteFileAtomically(Utf8(m_folder.Path() / "missing" / "sorvane.prom"), "x"),
              std::errc::no_such_file_or_directory);
}

// Whoever can write the folder may have put a file where a fixed temporary name would go.
TEST_F(AtomicFileTest, AFilePlantedAtATemporaryNameIsNeitherWrittenNorTakenAsTheFile) {
    WriteWholeFile(m_folder.Path() / "sorvane.prom.tmp", kTargetText);
    WriteFile();
    EXPECT_EQ(ReadWholeFile(m_folder.Path() / "sorvane.prom.tmp"), kTargetText);
    EXPECT_EQ(ReadWholeFile(File()), kContent);
    EXPECT_EQ(Names(), (std::set<std::string>{kTarget, "sorvane.prom", "sorvane.prom.tmp"}));
}

#ifndef _WIN32

// A link planted at the fixed name the file used to be written through, at names made of the
// process id, or at the file itself: the link's target never changes and the file ends a plain
// file of its own, readable by a collector running as another account.
TEST_F(AtomicFileTest, ALinkPlantedAtAnyNameIsNeverFollowed) {
    const std::string pid = std::to_string(getpid());
    struct PlantCase {
        std::string name;
        bool hardLink;
    };
    const PlantCase cases[] = {
        {"sorvane.prom.tmp", false},        {"sorvane.prom.tmp", true},
        {"sorvane.prom.tmp." + pid, false}, {"sorvane.prom." + pid + ".tmp", false},
        {"sorvane.prom.tmp" + pid, false},  {"sorvane.prom", false},
    };
    const mode_t previousMask = umask(077);
    for (const PlantCase& c : cases) {
        SCOPED_TRACE(c.name + (c.hardLink ? " (hard link)" : " (symbolic link)"));
        const fs::path planted = m_folder.Path() / c.name;
        fs::remove(File());
        if (c.hardLink) {
            fs::create_hard_link(m_folder.Path() / kTarget, planted);
        } else {
            fs::create_symlink(m_folder.Path() / kTarget, planted);
        }
        WriteFile();
        EXPECT_EQ(ReadWholeFile(m_folder.Path() / kTarget), kTargetText);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
        EXPECT_EQ(ReadWholeFile(File()), kContent);
        struct stat status {};
        ASSERT_EQ(lstat(File().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644u);
        EXPECT_EQ(Names(), (std::set<std::string>{kTarget, "sorvane.prom", c.name}));
        fs::remove(planted);
        WriteWholeFile(m_folder.Path() / kTarget, kTargetText);
    }
    umask(previousMask);
}

// Content that was written but never reached the disk could come back empty after a power
// loss: a flush that fails is a failed write, and the old file stays as it was.
TEST_F(AtomicFileTest, AFlushThatFailsKeepsTheOldFileWhole) {
    WriteWholeFile(File(), "old");
    {
        const FailingFsync failing;
        EXPECT_EQ(WriteFileAtomically(Utf8(File()), kContent), std::errc::io_error);
    }
    EXPECT_EQ(ReadWholeFile(File()), "old");
    EXPECT_EQ(Names(), (std::set<std::string>{kTarget, "sorvane.prom"}));
}

#endif

} // namespace
