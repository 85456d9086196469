#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "export/HttpRoutes.h"
#include "export/PublishedState.h"

// The last snapshot handed over and its pages, rendered when first asked for, so that ticks
// that nobody reads cost no rendering. Snapshots come from one thread and pages are asked for on
// another: rendering runs outside the lock, so that a new snapshot never waits for it, and pages
// rendered from a snapshot that was replaced meanwhile answer their own request only.
class PageCache {
public:
    using Renderer = std::function<PublishedPages(const PublishedState& snapshot)>;

    explicit PageCache(Renderer render);

    // From now on pages are rendered from `snapshot`.
    void Replace(std::shared_ptr<const PublishedState> snapshot);

    // The last snapshot; null before the first.
    std::shared_ptr<const PublishedState> Snapshot() const;

    // The last snapshot's pages; null before the first snapshot.
    std::shared_ptr<const PublishedPages> Pages();

private:
    Renderer m_render;
    mutable std::mutex m_mutex;
    // Guarded by m_mutex: the last snapshot and its pages once rendered.
    std::shared_ptr<const PublishedState> m_snapshot;
    std::shared_ptr<const PublishedPages> m_pages;
};
