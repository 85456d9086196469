/*
 * Fans each call out to one TargetWorker per configured target, in the settings' order. The
 * constructor builds a worker and its sender for each target. Start gives each worker its own
 * thread, while Pump drives the workers on the caller's thread instead. Post, SendNow, Counts and
 * TakeReports loop over the workers and gather per-target answers tagged with the target's name.
 * Stop acts only once: it ends every thread first, then flushes each queue against one shared
 * deadline.
 */
#include "notify/Notifier.h"

#include "notify/TargetWorker.h"

Notifier::Notifier(const NotifySettings& settings, const SenderFactory& makeSender,
                   DeliveryOptions options)
    : m_clock(options.clock) {
    for (const NotifyTarget& target : settings.targets) {
        // makeSender is called once per target, and the worker owns the sender it returns.
        m_workers.push_back(std::make_unique<TargetWorker>(target, makeSender(target), options));
    }
}

Notifier::~Notifier() = default;

void Notifier::Start() {
    for (const auto& worker : m_workers) {
        worker->Start();
    }
}

void Notifier::Post(const NotifyEvent& event) {
    for (const auto& worker : m_workers) {
        worker->Post(event);
    }
}

void Notifier::Pump() {
    for (const auto& worker : m_workers) {
        worker->Pump();
    }
}

std::vector<std::string> Notifier::Stop(TimeMs limit) {
    std::vector<std::string> unsent;
    // A second call returns an empty list and sends nothing more.
    if (m_stopped) {
        return unsent;
    }
    m_stopped = true;
    // Every thread is joined before any flush, so no worker thread can deliver while Flush empties
    // its queue.
    for (const auto& worker : m_workers) {
        worker->StopThread();
    }
    // All targets share one deadline: with limit 3000 and the clock at 10000, every Flush stops
    // trying at 13000, so a slow first target leaves less time for the later ones.
    const TimeMs deadline = m_clock() + limit;
    for (const auto& worker : m_workers) {
        if (const std::size_t left = worker->Flush(deadline); left > 0) {
            unsent.push_back(worker->Target().name + ": " + std::to_string(left) + " unsent");
        }
    }
    return unsent;
}

std::vector<Notifier::TestAnswer> Notifier::SendNow(const NotifyEvent& event,
                                                    const std::string& only) {
    std::vector<TestAnswer> answers;
    for (const auto& worker : m_workers) {
        // An empty `only` matches every target; a name that matches none gives an empty list.
        if (only.empty() || worker->Target().name == only) {
            answers.push_back({worker->Target().name, worker->SendNow(event)});
        }
    }
    return answers;
}

std::vector<Notifier::TargetCounts> Notifier::Counts() const {
    std::vector<TargetCounts> counts;
    for (const auto& worker : m_workers) {
        counts.push_back({worker->Target().name, worker->Counts()});
    }
    return counts;
}

std::vector<std::string> Notifier::TakeReports() {
    std::vector<std::string> reports;
    for (const auto& worker : m_workers) {
        for (std::string& report : worker->TakeReports()) {
            reports.push_back(std::move(report));
        }
    }
    return reports;
}
