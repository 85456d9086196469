#pragma once

#include "notify/DeliveryOptions.h"
#include "notify/NotifySender.h"
#include "settings/NotifySettings.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One target's queue and the thread that delivers it, so that a slow target holds up no other.
// Posting never waits for a delivery. Tests drive Pump themselves, in virtual time, instead of
// starting the thread.
class TargetWorker {
public:
    using Options = DeliveryOptions;

    TargetWorker(NotifyTarget target, std::unique_ptr<NotifySender> sender, Options options);
    ~TargetWorker();
    TargetWorker(const TargetWorker&) = delete;
    TargetWorker& operator=(const TargetWorker&) = delete;

    const NotifyTarget& Target() const { return m_target; }

    // Queues `event` when the target wants its kind.
    void Post(const NotifyEvent& event);
    // Delivers every event due now, one after the other; when the next one is due, if any.
    std::optional<TimeMs> Pump();

    void Start();
    // Ends the thread after the delivery under way.
    void StopThread();
    // At the stop: tries every queued event once more while `deadline` allows; how many were
    // left unsent.
    std::size_t Flush(TimeMs deadline);

    // Sends `event` at once, past the queue: the test a person asks for.
    SendResult SendNow(const NotifyEvent& event);

    DeliveryCounts Counts() const;
    // What the person should be told of since the last call: a target given up on, once for
    // each stretch without a delivery.
    std::vector<std::string> TakeReports();

private:
    void Run();
    void Record(const SendResult& result);

    NotifyTarget m_target;
    std::unique_ptr<NotifySender> m_sender;
    Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    DeliveryQueue m_queue;
    DeliveryCounts m_counts;
    std::vector<std::string> m_reports;
    bool m_givenUpTold = false;
    bool m_posted = false;
    bool m_stopping = false;
    std::thread m_thread;
};
