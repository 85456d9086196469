/*
 * Drives ExportPublisher through Start, Publish and Stop against a temporary folder and reads back
 * the textfile it writes. Publish(snapshot, now) writes on the first call after Start, then again
 * once five seconds have passed since the last write or when now goes back before it. Stop writes
 * again only if a published tick has not reached the file. Nothing is written before a successful
 * Start or after Stop, and a failed Start gives an error that begins with the setting it could not
 * use.
 */
#include "export/ExportPublisher.h"
#include "support/Exposition.h"
#include "support/SampleSnapshot.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tick count in the textfile, or -1 when there is no file.
double TicksInFile(const fs::path& file) {
    // Binary mode reads the bytes unchanged; -2 marks a file that exists but lacks
    // sorvane_ticks_total, so that case fails differently from a missing file.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return -1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ReadExposition(text.str()).Value("sorvane_ticks_total").value_or(-2);
}

std::vector<std::string> FileNames(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(ExportPublisherTest, TextfileFollowsTheFirstTickThenEveryFiveSecondsAndTheStop) {
    struct Step {
        const char* what;
        TimeMs now; // 0: Stop() instead of a tick
        double ticksInFile;
    };
    // Each tick publishes one more read tick than the one before, starting at 1; skipped ticks
    // are 0, so the file's tick total says which tick it holds.
    const Step steps[] = {
        {"first tick, written at once", 100'000, 1},
        {"0.5 s later", 100'500, 1},
        {"4.999 s after the write", 104'999, 1},
        {"5 s after the write", 105'000, 4},
        {"9.999 s after the first write", 109'999, 4},
        {"clock set back", 90'000, 6},
        {"0.5 s after that", 90'500, 6},
        {"stop, with a tick not yet in the file", 0, 7},
    };
    const TempFolder directory;
    // The sub folder does not exist yet, so the publisher has to create it before the first write
    // can land there.
    const fs::path file = directory.Path() / "sub" / "sorvane.prom";
    ExportPublisher publisher({"", Utf8(directory.Path() / "sub")}, "lab-07");
    std::string error;
    ASSERT_TRUE(publisher.Start(error)) << error;

    PublishedState snapshot = SampleSnapshot();
    snapshot.ticksRead = 0;
    snapshot.ticksBusBusy = 0;
    // Trace, ticksRead 1 to 7: written at 100000 (1); 105000 is exactly 5 s after that write (4);
    // 109999 is 4.999 s after it; 90000 is before the last write, so it writes at once (6); 90500
    // publishes 7, which Stop writes.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.now == 0) {
            publisher.Stop();
        } else {
            ++snapshot.ticksRead;
            publisher.Publish(snapshot, step.now);
        }
        EXPECT_EQ(TicksInFile(file), step.ticksInFile);
        EXPECT_EQ(publisher.TextfileError(), "");
        EXPECT_EQ(FileNames(file.parent_path()), std::vector<std::string>{"sorvane.prom"});
    }
}

TEST(ExportPublisherTest, AStopRightAfterAWriteLeavesTheFileAlone) {
    const TempFolder directory;
    const fs::path file = directory.Path() / "sorvane.prom";
    ExportPublisher publisher({"", Utf8(directory.Path())}, "lab-07");
    std::string error;
    ASSERT_TRUE(publisher.Start(error)) << error;
    publisher.Publish(SampleSnapshot(), 100'000);
    // With the file removed, Stop writes nothing because no tick was published since the last
    // write; a rewrite would make the file reappear.
    fs::remove(file);
    publisher.Stop();
    EXPECT_FALSE(fs::exists(file));
}

TEST(ExportPublisherTest, AStartThatFailsNamesWhatItCannotUseAndPublishesNothing) {
    const TempFolder directory;
    const fs::path notADirectory = directory.Path() / "plain-file";
    std::ofstream(notADirectory) << "x";
    const std::string textfile = Utf8(directory.Path() / "prom");
    struct StartCase {
        ExportSettings settings;
        std::string named; // what the error starts with
    };
    // The cases: a textfile path under a plain file, an address without a port, a port above
    // 65535, and an unclosed bracket.
    const StartCase cases[] = {
        {{"", Utf8(notADirectory / "prom")}, Utf8(notADirectory / "prom") + ": "},
        {{"127.0.0.1", textfile}, "127.0.0.1: "},
        {{"127.0.0.1:99999", textfile}, "127.0.0.1:99999: "},
        {{"[::1:9310", textfile}, "[::1:9310: "},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.named);
        ExportPublisher publisher(c.settings, "lab-07");
        std::string error;
        EXPECT_FALSE(publisher.Start(error));
        EXPECT_EQ(error.substr(0, c.named.size()), c.named);
        EXPECT_GT(error.size(), c.named.size());
        publisher.Publish(SampleSnapshot(), 100'000);
        publisher.Stop();
        // The three address cases name a usable textfile folder, so its absence shows that Publish
        // and Stop did nothing after the failed Start.
        EXPECT_FALSE(fs::exists(directory.Path() / "prom" / "sorvane.prom"));
    }
}

TEST(ExportPublisherTest, NothingIsPublishedBeforeStartOrAfterStop) {
    const TempFolder directory;
    const fs::path file = directory.Path() / "sorvane.prom";
    ExportPublisher publisher({"", Utf8(directory.Path())}, "lab-07");
    PublishedState snapshot = SampleSnapshot();
    publisher.Publish(snapshot, 100'000);
    EXPECT_FALSE(fs::exists(file));

    std::string error;
    ASSERT_TRUE(publisher.Start(error)) << error;
    publisher.Publish(snapshot, 100'000);
    // 13 comes from SampleSnapshot as it stands; the later Publish with ticksRead 20 and the
    // second Stop must leave it unchanged.
    EXPECT_EQ(TicksInFile(file), 13);
    publisher.Stop();
    snapshot.ticksRead = 20;
    publisher.Publish(snapshot, 200'000);
    publisher.Stop();
    EXPECT_EQ(TicksInFile(file), 13);
}

TEST(ExportPublisherTest, NothingConfiguredIsNotEnabledAndStartsAsANoOp) {
    ExportPublisher publisher(ExportSettings{}, "lab-07");
    EXPECT_FALSE(publisher.Enabled());
    std::string error;
    // With nothing configured, Start succeeds and leaves the error empty.
    EXPECT_TRUE(publisher.Start(error));
    publisher.Publish(SampleSnapshot(), 100'000);
    publisher.Stop();
    EXPECT_EQ(error, "");
}

} // namespace
