#pragma once

#include "notify/DeliveryOptions.h"
#include "notify/NotifySender.h"
#include "settings/NotifySettings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TargetWorker;

// The notify targets of the settings, each with its own queue and worker: what the session host
// posts to, on the ticking thread, without ever waiting for a delivery.
class Notifier {
public:
    using SenderFactory = std::function<std::unique_ptr<NotifySender>(const NotifyTarget&)>;

    struct TargetCounts {
        std::string name;
        DeliveryCounts counts;
    };

    struct TestAnswer {
        std::string target;
        SendResult result;
    };

    Notifier(const NotifySettings& settings, const SenderFactory& makeSender,
             DeliveryOptions options);
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    bool Empty() const { return m_workers.empty(); }

    // Every target delivers on a thread of its own from now on.
    void Start();
    // Queues `event` for every target that wants its kind.
    void Post(const NotifyEvent& event);
    // Delivers what is due on the calling thread (instead of the workers, in virtual time).
    void Pump();
    // Ends the workers, then tries what is still queued once more within `limit` milliseconds;
    // names each target that kept events unsent ("phone: 2 unsent").
    std::vector<std::string> Stop(TimeMs limit);

    // Sends `event` at once to the target named `only`, or to every target when empty.
    std::vector<TestAnswer> SendNow(const NotifyEvent& event, const std::string& only = {});

    std::vector<TargetCounts> Counts() const;
    // What the person should be told of since the last call (see TargetWorker::TakeReports).
    std::vector<std::string> TakeReports();

private:
    std::vector<std::unique_ptr<TargetWorker>> m_workers;
    DeliveryOptions::Clock m_clock;
    bool m_stopped = false;
};

// Sends a test event at once to each of the targets given; what each answered.
using NotifyTargetsTest =
    std::function<std::vector<Notifier::TestAnswer>(const NotifySettings& targets)>;
