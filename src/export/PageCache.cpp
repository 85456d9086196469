/*
 * One mutex guards both pointers. Replace swaps the snapshot and clears the pages, and Pages
 * copies the snapshot pointer out, renders with the lock released, then locks again to store the
 * result.
 */
#include "export/PageCache.h"

PageCache::PageCache(Renderer render) : m_render(std::move(render)) {}

void PageCache::Replace(std::shared_ptr<const PublishedState> snapshot) {
    const std::lock_guard lock(m_mutex);
    m_snapshot = std::move(snapshot);
    m_pages.reset();
}

std::shared_ptr<const PublishedState> PageCache::Snapshot() const {
    const std::lock_guard lock(m_mutex);
    return m_snapshot;
}

std::shared_ptr<const PublishedPages> PageCache::Pages() {
    std::shared_ptr<const PublishedState> snapshot;
    {
        const std::lock_guard lock(m_mutex);
        if (m_pages || !m_snapshot) {
            return m_pages;
        }
        // The copy keeps the snapshot alive while rendering, even if Replace drops it meanwhile.
        snapshot = m_snapshot;
    }
    auto pages = std::make_shared<const PublishedPages>(m_render(*snapshot));
    const std::lock_guard lock(m_mutex);
    if (m_snapshot == snapshot) {
        m_pages = pages;
    }
    return pages;
}
