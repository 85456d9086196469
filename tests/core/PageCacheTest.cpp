#include "export/PageCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

std::shared_ptr<const PublishedState> SnapshotOfTick(int tick) {
    auto snapshot = std::make_shared<PublishedState>();
    snapshot->ticksRead = tick;
    return snapshot;
}

// Pages whose metrics say which tick they were rendered from.
PublishedPages PagesOfTick(const PublishedState& snapshot) {
    return {std::to_string(snapshot.ticksRead), "", ""};
}

TEST(PageCacheTest, PagesAreRenderedWhenFirstAskedForOncePerSnapshot) {
    int renders = 0;
    PageCache cache([&renders](const PublishedState& snapshot) {
        ++renders;
        return PagesOfTick(snapshot);
    });
    EXPECT_EQ(cache.Pages(), nullptr);
    EXPECT_EQ(cache.Snapshot(), nullptr);

    cache.Replace(SnapshotOfTick(1));
    EXPECT_EQ(renders, 0) << "nobody asked";
    EXPECT_EQ(cache.Pages()->metrics, "1");
    EXPECT_EQ(cache.Pages()->metrics, "1");
    EXPECT_EQ(renders, 1);

    cache.Replace(SnapshotOfTick(2));
    cache.Replace(SnapshotOfTick(3));
    EXPECT_EQ(cache.Snapshot()->ticksRead, 3);
    EXPECT_EQ(cache.Pages()->metrics, "3");
    EXPECT_EQ(renders, 2);
}

// A tick hands over its snapshot while the server renders the one before: that render answers
// the request it was made for, and the next request gets the new snapshot's pages, not the
// older ones until yet another tick.
TEST(PageCacheTest, PagesOfASnapshotReplacedDuringTheirRenderAreNotKept) {
    std::function<void()> duringRender;
    PageCache cache([&duringRender](const PublishedState& snapshot) {
        if (duringRender) {
            std::exchange(duringRender, nullptr)();
        }
        return PagesOfTick(snapshot);
    });
    cache.Replace(SnapshotOfTick(1));
    duringRender = [&cache] { cache.Replace(SnapshotOfTick(2)); };
    EXPECT_EQ(cache.Pages()->metrics, "1");
    EXPECT_EQ(cache.Pages()->metrics, "2");
    EXPECT_EQ(cache.Pages()->metrics, "2");
}

} // namespace
