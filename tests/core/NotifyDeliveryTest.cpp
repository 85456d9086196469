/*
 * Tests how notification events reach their targets: each target's worker queues events, retries
 * with growing delays, drops the oldest event when full, gives up with one report, and a Notifier
 * stop tries what is queued within a time limit. Fake senders and the worker read one virtual
 * clock, and each try advances it, so retry timing is exact and no real waiting happens. Later
 * tests drive a session host on a simulated board, where alarms, a missing chip and stale readings
 * turn into events. Events are posted first and then delivered by Pump, either by hand or by the
 * host's own workers.
 */
#include "notify/Notifier.h"
#include "notify/TargetWorker.h"
#include "session/SessionHost.h"
#include "sim/SimulatedBoard.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One host tick; TickFor advances both the wall clock and the steady clock by this step.
constexpr TimeMs kTick = 500;

using Kind = NotifyEventKind;

// What one target received, in order, with the virtual time of each try.
struct Received {
    std::vector<NotifyEvent> delivered;
    // Counts every Send call, failed ones included, so retries show up here as well as in
    // delivered.
    int tries = 0;
};

// A receiver in virtual time: it answers from `up` at the moment of each try, and each try costs
// `cost` milliseconds of the shared clock.
class FakeSender : public NotifySender {
public:
    // The record and the clock are held by reference and must outlive the sender; the clock is the
    // same value the worker reads through its options, so time spent sending is visible to the
    // worker.
    FakeSender(Received& received, TimeMs& clock, std::function<bool(TimeMs)> up, TimeMs cost)
        : m_received(received), m_clock(clock), m_up(std::move(up)), m_cost(cost) {}

    SendResult Send(const NotifyEvent& event, TimeMs /*timeoutMs*/) override {
        ++m_received.tries;
        // The clock advances before `up` is asked, so availability is judged at the end of the
        // try: with cost 400 starting at 0, `up` is asked about 400.
        m_clock += m_cost;
        if (!m_up(m_clock)) {
            // This failure text is what give-up reports later quote.
            return {false, "HTTP 503"};
        }
        m_received.delivered.push_back(event);
        return {true, "HTTP 200"};
    }

private:
    Received& m_received;
    TimeMs& m_clock;
    std::function<bool(TimeMs)> m_up;
    TimeMs m_cost;
};

NotifyTarget Target(const std::string& name) {
    NotifyTarget target;
    target.name = name;
    target.url = "http://127.0.0.1:9/" + name;
    return target;
}

NotifyEvent Alarm(Kind kind, TimeMs time) {
    NotifyEvent event = PlainNotifyEvent(kind, "rig", time);
    event.sensor = Sensor::CpuTemp;
    event.alarm = AlarmKind::High;
    return event;
}

std::vector<Kind> Kinds(const std::vector<NotifyEvent>& events) {
    std::vector<Kind> kinds;
    for (const NotifyEvent& event : events) {
        kinds.push_back(event.kind);
    }
    return kinds;
}

// One target with a fake receiver, pumped by hand in virtual time.
struct WorkerRig {
    // `now` and `received` are declared before `worker`, so they are built before the worker's
    // sender takes references to them.
    explicit WorkerRig(std::function<bool(TimeMs)> up, TimeMs cost = 0, std::size_t capacity = 64)
        : worker(Target("phone"), std::make_unique<FakeSender>(received, now, std::move(up), cost),
                 Options(capacity)) {}

    // Also used to build a second worker on this rig's clock. Retries start at 1 s, grow to at
    // most 8 s, and stop after 60 s.
    DeliveryOptions Options(std::size_t capacity) {
        DeliveryOptions options;
        options.capacity = capacity;
        options.retry = {.firstDelay = 1'000, .longestDelay = 8'000, .giveUpAfter = 60'000};
        // Captures `this`, so the rig must stay where it is while the worker lives.
        options.clock = [this] { return now; };
        return options;
    }

    // Pumps at every due time until `end`.
    void RunUntil(TimeMs end) {
        // Pump returns the next due time, or nothing when no event is pending; the clock jumps
        // straight there. When nothing is due before `end`, the clock parks at `end`. RunUntil(0)
        // therefore pumps exactly once at time 0.
        while (now <= end) {
            const std::optional<TimeMs> next = worker.Pump();
            if (!next || *next > end) {
                now = end;
                return;
            }
            // max keeps the clock from going back when a costly Send has already moved it past the
            // due time.
            now = std::max(now, *next);
        }
    }

    TimeMs now = 0;
    Received received;
    TargetWorker worker;
};

TEST(NotifyDelivery, AReceiverDownForTwentySecondsGetsTheRaiseThenTheClearOnceBack) {
    // Down until 20 s: the early tries fail, and the bounds 3 and 10 allow for the back-off
    // schedule without pinning exact times.
    WorkerRig rig([](TimeMs now) { return now >= 20'000; });
    rig.worker.Post(Alarm(Kind::AlarmRaised, 1));
    // The clear is posted behind the raise and must not overtake it, even across retries.
    rig.worker.Post(Alarm(Kind::AlarmCleared, 2));
    rig.RunUntil(40'000);

    EXPECT_EQ(Kinds(rig.received.delivered), (std::vector{Kind::AlarmRaised, Kind::AlarmCleared}));
    EXPECT_GT(rig.received.tries, 3); // retried while down
    // Back-off: 1 s, 2 s, 4 s, 8 s, 8 s... so the tries while down are few.
    EXPECT_LT(rig.received.tries, 10);
    EXPECT_EQ(rig.worker.Counts().delivered, 2);
    // Nothing was given up, so there is nothing to report.
    EXPECT_TRUE(rig.worker.TakeReports().empty());
}

TEST(NotifyDelivery, AReceiverThatNeverAnswersIsGivenUpAndToldOnce) {
    // Never up: with a 60 s give-up limit, ten minutes leaves both events past it.
    WorkerRig rig([](TimeMs) { return false; });
    rig.worker.Post(Alarm(Kind::AlarmRaised, 1));
    rig.worker.Post(Alarm(Kind::AlarmCleared, 2));
    rig.RunUntil(10 * 60'000);

    const DeliveryCounts counts = rig.worker.Counts();
    EXPECT_EQ(counts.givenUp, 2);
    // Given-up events leave the queue.
    EXPECT_EQ(counts.queued, 0u);
    const std::vector<std::string> reports = rig.worker.TakeReports();
    // Two events were given up, yet the target is reported only once, naming it and the last
    // failure text.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports.front().find("phone"), std::string::npos);
    EXPECT_NE(reports.front().find("HTTP 503"), std::string::npos);
}

TEST(NotifyDelivery, AFullQueueDropsTheOldestAndCountsThem) {
    // Capacity 3 with five posts at times 1 to 5: the events from times 1 and 2 are dropped,
    // leaving 3, 4 and 5.
    WorkerRig rig([](TimeMs) { return true; }, 0, 3);
    for (TimeMs time = 1; time <= 5; ++time) {
        rig.worker.Post(Alarm(time % 2 == 1 ? Kind::AlarmRaised : Kind::AlarmCleared, time));
    }
    EXPECT_EQ(rig.worker.Counts().dropped, 2);
    EXPECT_EQ(rig.worker.Counts().queued, 3u);
    // The receiver is always up and costs nothing, so the single pump at 0 delivers all three.
    rig.RunUntil(0);
    ASSERT_EQ(rig.received.delivered.size(), 3u);
    EXPECT_EQ(rig.received.delivered.front().time, 3);
    EXPECT_EQ(rig.received.delivered.back().time, 5);
}

TEST(NotifyDelivery, AtTheStopWhatIsQueuedIsTriedOnceWithinTheLimitAndTheRestNamed) {
    Received received;
    TimeMs now = 0;
    // Default delivery options except the clock; each try costs 400 ms of the shared clock.
    NotifySettings settings{{Target("phone")}};
    DeliveryOptions options;
    options.clock = [&now] { return now; };
    Notifier notifier(
        settings,
        [&](const NotifyTarget&) {
            return std::make_unique<FakeSender>(
                received, now, [](TimeMs) { return true; }, 400);
        },
        options);
    for (TimeMs time = 1; time <= 5; ++time) {
        notifier.Post(Alarm(Kind::AlarmRaised, time));
    }
    // Tries start at 0, 400 and 800 ms, inside the second; the fourth would start at 1200.
    EXPECT_EQ(notifier.Stop(1'000), std::vector<std::string>{"phone: 2 unsent"});
    EXPECT_EQ(received.delivered.size(), 3u);
}

TEST(NotifyDelivery, ATargetTakesOnlyTheEventsItAsksFor) {
    // This rig is used only for its clock and its Options; its own worker is never posted to.
    WorkerRig rig([](TimeMs) { return true; });
    NotifyTarget target = Target("clears");
    // The mask holds only the cleared bit, so the raise posted below never reaches the receiver.
    target.events = NotifyEventBit(Kind::AlarmCleared);
    Received received;
    TargetWorker worker(target,
                        std::make_unique<FakeSender>(
                            received, rig.now, [](TimeMs) { return true; }, 0),
                        rig.Options(8));
    worker.Post(Alarm(Kind::AlarmRaised, 1));
    worker.Post(Alarm(Kind::AlarmCleared, 2));
    worker.Pump();
    EXPECT_EQ(Kinds(received.delivered), std::vector{Kind::AlarmCleared});
}

// The hardware monitor's bus, held by another program while `held`: no readings then.
struct HoldableBus : BusArbiter {
    // Acquire fails while `held`, so the host gets no readings; Release has nothing to undo.
    bool Acquire(Bus) override { return !held; }
    void Release(Bus) override {}

    bool held = false;
};

// A host on the simulated board whose targets are fake receivers, pumped after every tick.
struct NotifyHostRig : SessionReporter {
    // With `workers` false, the host runs no delivery threads, and TickFor pumps Notifications()
    // on the test's thread.
    explicit NotifyHostRig(
        const Settings& settings, bool workers = false,
        std::function<bool(TimeMs)> up = [](TimeMs) { return true; })
        : host(board, bus, settings, *this, Options(workers, std::move(up))) {
        // Port access and a started session come before any tick, so readings flow from the first
        // one.
        host.Session().GrantPortAccess();
        host.Session().Start();
    }

    SessionHost::Options Options(bool workers, std::function<bool(TimeMs)> up) {
        SessionHost::Options options{.simulated = true, .version = "0.0.0", .overrides = {}};
        options.notifyWorkers = workers;
        // Delivery timing reads `steady`, not the wall time passed to Tick; TickFor advances both
        // together.
        options.notifyClock = [this] { return steady; };
        options.makeSender = [this,
                              up](const NotifyTarget& target) -> std::unique_ptr<NotifySender> {
            // map::operator[] makes one record per target name, and std::map references stay valid
            // as other names are added.
            return std::make_unique<FakeSender>(received[target.name], steady, up, 0);
        };
        return options;
    }

    void NotificationFailed(const std::string& text) override { failures.push_back(text); }

    void TickFor(TimeMs duration, bool pump = true) {
        // Runs duration / kTick ticks: 5'000 gives 10 ticks.
        for (const TimeMs end = now + duration; now < end; now += kTick, steady += kTick) {
            host.Tick(now);
            if (pump) {
                host.Notifications().Pump();
            }
        }
    }

    SimulatedBoard board;
    HoldableBus bus;
    std::map<std::string, Received> received;
    std::vector<std::string> failures;
    TimeMs now = 1'000'000;
    TimeMs steady = 0;
    SessionHost host;
};

Settings TwoTargets() {
    Settings settings;
    settings.notify.targets = {Target("phone"), Target("hook")};
    return settings;
}

// The board at rest is near 40 °C: a CPU limit of 20 °C raises, one of 90 °C clears.
Settings WithCpuLimit(Settings settings, double high) {
    // The clear threshold sits 5 below the raise: 20 gives 15, and 90 gives 85, which is the limit
    // the clear event carries.
    settings.alarms.cpuTemp = {high, high - 5};
    return settings;
}

TEST(NotifyDelivery, AnAlarmRaisedAndClearedReachesEachTargetOnceEachInOrder) {
    NotifyHostRig rig(TwoTargets());
    rig.TickFor(5'000);
    // 20 °C is below the board's resting temperature, so the alarm raises and then holds for the
    // next minute.
    rig.host.ApplySettings(WithCpuLimit(TwoTargets(), 20));
    rig.TickFor(60'000); // the alarm holds: nothing more
    rig.host.ApplySettings(WithCpuLimit(TwoTargets(), 90));
    rig.TickFor(5'000);

    for (const char* name : {"phone", "hook"}) {
        const std::vector<NotifyEvent>& got = rig.received[name].delivered;
        ASSERT_EQ(Kinds(got), (std::vector{Kind::AlarmRaised, Kind::AlarmCleared})) << name;
        EXPECT_EQ(got[0].sensor, Sensor::CpuTemp);
        EXPECT_EQ(got[0].limit, 20);
        EXPECT_GT(*got[0].value, 20);
        EXPECT_EQ(got[1].limit, 85);
        EXPECT_LE(got[0].time, got[1].time);
        // Exactly two tries: one raise, one clear, no repeats while the alarm held and no retries.
        EXPECT_EQ(rig.received[name].tries, 2);
    }
}

TEST(NotifyDelivery, AMissingChipIsToldOnceForTheStretch) {
    NotifyHostRig rig(TwoTargets());
    // The fault lasts all 10 s, yet only one ChipMissing event goes out for the whole stretch.
    rig.board.InjectFault(BoardFault::ChipAbsent);
    rig.TickFor(10'000);
    const std::vector<NotifyEvent>& got = rig.received["phone"].delivered;
    EXPECT_EQ(Kinds(got), std::vector{Kind::ChipMissing});
}

// Stale: the last readings are more than a minute old. Told once for each stretch, with its time.
TEST(NotifyDelivery, ReadingsStaleForOverAMinuteAreToldOnceForEachStretch) {
    NotifyHostRig rig(TwoTargets());
    rig.TickFor(5'000);
    // The last good reading came on the previous TickFor's final tick.
    const TimeMs lastRead = rig.now - kTick;
    rig.bus.held = true;
    rig.TickFor(60'000); // the last tick sees readings exactly a minute old
    EXPECT_EQ(Kinds(rig.received["phone"].delivered), std::vector<Kind>{});
    // One more tick makes the readings more than a minute old; the next five minutes send nothing
    // more.
    rig.TickFor(kTick);
    rig.TickFor(5 * 60'000);
    const std::vector<NotifyEvent>& got = rig.received["phone"].delivered;
    ASSERT_EQ(Kinds(got), std::vector{Kind::ReadingsStale});
    // The event is stamped with the tick that first saw the readings over a minute old: lastRead +
    // 60'000 + 500.
    EXPECT_EQ(got[0].time, lastRead + 60'000 + kTick);

    // Five seconds of free bus give fresh readings and end the stretch; 61 s held again starts and
    // reports a new one.
    rig.bus.held = false;
    rig.TickFor(5'000);
    rig.bus.held = true;
    rig.TickFor(61'000);
    // `got` refers into the map, so it sees the deliveries made after it was taken.
    EXPECT_EQ(Kinds(got), (std::vector{Kind::ReadingsStale, Kind::ReadingsStale}));
    EXPECT_EQ(Kinds(rig.received["hook"].delivered), Kinds(got));
}

TEST(NotifyDelivery, AGivenUpTargetIsToldThroughTheReporterOnce) {
    // Receivers that never answer; after 15 minutes both targets have been given up.
    NotifyHostRig rig(TwoTargets(), false, [](TimeMs) { return false; });
    rig.host.ApplySettings(WithCpuLimit(TwoTargets(), 20));
    rig.TickFor(15 * 60'000);
    // One report for each target, each naming it.
    ASSERT_EQ(rig.failures.size(), 2u);
    // The report names the target in double quotes, one report per target in the order the targets
    // were set.
    EXPECT_NE(rig.failures[0].find("\"phone\""), std::string::npos);
    EXPECT_NE(rig.failures[1].find("\"hook\""), std::string::npos);
}

// A receiver that never answers holds its worker, never the tick: every tick returns while the
// sender is stuck inside its first delivery (the test would hang otherwise).
TEST(NotifyDelivery, ATickNeverWaitsForADelivery) {
    // `release` holds every Send; `entered` signals that the first Send has begun. A shared_future
    // lets the sender wait on a copy.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    struct StuckSender : NotifySender {
        std::shared_future<void> released;
        std::promise<void>* entered;
        SendResult Send(const NotifyEvent&, TimeMs) override {
            // The pointer is cleared after the first signal, because setting a promise's value
            // twice throws.
            if (entered != nullptr) {
                entered->set_value();
                entered = nullptr;
            }
            released.wait();
            return {true, "HTTP 200"};
        }
    };
    SimulatedBoard board;
    UnsharedBus bus;
    SessionReporter silent;
    SessionHost::Options options{.simulated = true, .version = "0.0.0", .overrides = {}};
    // notifyWorkers is left at its default here, so Send runs on a worker thread while the test
    // ticks.
    options.makeSender = [&](const NotifyTarget&) {
        auto sender = std::make_unique<StuckSender>();
        sender->released = released;
        sender->entered = &entered;
        return sender;
    };
    Settings settings;
    settings.notify.targets = {Target("stuck")};
    SessionHost host(board, bus, settings, silent, options);
    host.Session().GrantPortAccess();
    host.Session().Start();
    TimeMs now = 1'000'000;
    // The limit of 20 raises an alarm, and the ten ticks post it to the worker.
    host.ApplySettings(WithCpuLimit(settings, 20));
    for (int tick = 0; tick < 10; ++tick, now += kTick) {
        host.Tick(now);
    }
    // Waits until the worker is blocked inside Send before the clear is posted.
    entered.get_future().wait(); // the worker is inside the send
    host.ApplySettings(WithCpuLimit(settings, 90));
    for (int tick = 0; tick < 10; ++tick, now += kTick) {
        host.Tick(now);
    }
    // Twenty ticks returned while the send was blocked, and the queue still holds two events.
    EXPECT_EQ(host.Notifications().Counts().front().counts.queued, 2u);
    release.set_value();
    // Once released, everything is sent within the 10 s stop limit, so no target is named as
    // unsent.
    EXPECT_TRUE(host.StopNotifications(10'000).empty());
}

} // namespace
