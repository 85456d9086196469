/*
 * Runs one target's delivery. Post filters by the target's event mask and queues under m_mutex.
 * Pump takes each due event and sends it with the lock released, so posting never waits on a slow
 * target; Record then updates the counts and the DeliveryQueue's retry state. Run repeats Pump on
 * the worker's own thread and sleeps until the next retry, a new post or a stop. StopThread must
 * come before Flush, which takes the whole queue and tries each event once more against a
 * deadline.
 */
#include "notify/TargetWorker.h"

#include <algorithm>
#include <chrono>
#include <utility>

// A monotonic millisecond clock, unaffected by changes to the wall-clock time.
TimeMs SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TargetWorker::TargetWorker(NotifyTarget target, std::unique_ptr<NotifySender> sender,
                           Options options)
    : m_target(std::move(target)), m_sender(std::move(sender)), m_options(std::move(options)),
      m_queue(m_options.capacity, m_options.retry) {}

TargetWorker::~TargetWorker() {
    StopThread();
}

void TargetWorker::Post(const NotifyEvent& event) {
    // Events whose kind bit is clear in the target's mask are dropped before the lock is taken.
    if ((m_target.events & NotifyEventBit(event.kind)) == 0) {
        return;
    }
    {
        const std::scoped_lock lock(m_mutex);
        m_queue.Push(event);
        // Set under the lock, so Run, which clears it before each Pump, cannot miss a post made
        // during that Pump.
        m_posted = true;
    }
    m_wake.notify_one();
}

std::optional<TimeMs> TargetWorker::Pump() {
    std::unique_lock lock(m_mutex);
    while (const NotifyEvent* due = m_queue.Due(m_options.clock())) {
        // Copied because the queue may change once the lock is released for the send.
        const NotifyEvent event = *due;
        lock.unlock();
        // Sent without the lock, so Post, Counts and TakeReports do not wait during a slow send.
        const SendResult result = m_sender->Send(event, m_options.sendTimeout);
        lock.lock();
        Record(result);
    }
    return m_queue.NextTry();
}

void TargetWorker::Record(const SendResult& result) {
    if (result.delivered) {
        ++m_counts.delivered;
        m_queue.Delivered();
        m_givenUpTold = false;
        return;
    }
    ++m_counts.failed;
    // Failed returns true only when the queue gives the event up; otherwise the event stays queued
    // for a later retry.
    if (!m_queue.Failed(m_options.clock())) {
        return;
    }
    ++m_counts.givenUp;
    // Only the first give-up in a stretch without deliveries is reported; a delivery clears the
    // flag.
    if (!m_givenUpTold) {
        m_reports.push_back(
            "notification target \"" + m_target.name +
            "\": given up on an event after retrying; it answered: " + result.answer);
    }
    m_givenUpTold = true;
}

void TargetWorker::Start() {
    m_thread = std::thread([this] { Run(); });
}

void TargetWorker::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_posted = false;
        lock.unlock();
        const std::optional<TimeMs> next = Pump();
        lock.lock();
        // A post or a stop that arrived while Pump ran has set its flag, so the wait returns at
        // once instead of sleeping.
        const auto woken = [this] { return m_stopping || m_posted; };
        if (next) {
            // Sleeps until the next retry is due: with next at 5000 and the clock at 4200, for up
            // to 800 ms.
            m_wake.wait_for(lock, std::chrono::milliseconds(*next - m_options.clock()), woken);
        } else {
            m_wake.wait(lock, woken);
        }
    }
}

void TargetWorker::StopThread() {
    {
        const std::scoped_lock lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // Without Start there is no thread and this only sets m_stopping; a second call finds the
    // thread already joined and skips the join.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::size_t TargetWorker::Flush(TimeMs deadline) {
    std::deque<NotifyEvent> events;
    {
        const std::scoped_lock lock(m_mutex);
        // Taking every event at once leaves the queue empty, so Counts reports 0 queued
        // afterwards.
        events = m_queue.TakeAll();
    }
    std::size_t unsent = 0;
    for (const NotifyEvent& event : events) {
        // Once the deadline has passed, each remaining event is counted as unsent without a try.
        const TimeMs left = deadline - m_options.clock();
        if (left <= 0) {
            ++unsent;
            continue;
        }
        const bool delivered =
            m_sender->Send(event, std::min(left, m_options.sendTimeout)).delivered;
        const std::scoped_lock lock(m_mutex);
        ++(delivered ? m_counts.delivered : m_counts.failed);
        unsent += delivered ? 0 : 1;
    }
    return unsent;
}

SendResult TargetWorker::SendNow(const NotifyEvent& event) {
    // Goes straight to the sender, bypassing the queue, the lock and the counts.
    return m_sender->Send(event, m_options.sendTimeout);
}

DeliveryCounts TargetWorker::Counts() const {
    const std::scoped_lock lock(m_mutex);
    DeliveryCounts counts = m_counts;
    // Dropped and queued are read live from the queue; the other counts are the worker's own
    // tallies.
    counts.dropped = m_queue.Dropped();
    counts.queued = m_queue.Length();
    return counts;
}

std::vector<std::string> TargetWorker::TakeReports() {
    const std::scoped_lock lock(m_mutex);
    return std::exchange(m_reports, {});
}
