#pragma once

#include <memory>
#include <optional>
#include <string>

#include "export/HistoryJson.h"
#include "readings/SharedHistory.h"

// Answers /history.json from a history that another thread writes: each request copies the
// history (the writer waits for that copy at most) and queries the copy. For one thread: the
// copy's storage is kept for the next request.
class HistoryReader {
public:
    explicit HistoryReader(std::shared_ptr<const SharedHistory> history)
        : m_history(std::move(history)) {}

    // Nullopt while the history holds no tick.
    std::optional<std::string> Json(const HistoryRequest& request);

private:
    std::shared_ptr<const SharedHistory> m_history;
    std::optional<History> m_copy;
};
