/*
 * Copies what the export publishes out of a monitoring session. It takes the latest readings,
 * per-sensor statistics, the configured alarms of sensors that are not ignored, labels, guard
 * state and actions, tick counts and voltage-setting figures, and adds the simulated flag and the
 * version.
 */
#include "session/SessionSnapshot.h"

#include "session/SensorLabelsOf.h"

#include "voltage/VoltageCommand.h"

PublishedState SnapshotOf(const MonitoringSession& session, bool simulated, std::string version) {
    PublishedState snapshot;
    snapshot.latest = session.Latest();
    // Statistics are filled for each sensor in g_sensors, stored at that sensor's index.
    for (const SensorInfo& info : g_sensors) {
        snapshot.statistics[SensorIndex(info.sensor)] = session.Stats().Of(info.sensor);
    }
    const SensorSettingsList& sensors = session.CurrentSettings().sensors;
    // Alarms of sensors set to ignore are left out of the published list.
    for (const AlarmStatus& alarm : session.AlarmState().Configured()) {
        if (!sensors[SensorIndex(alarm.id.sensor)].ignore) {
            snapshot.alarms.push_back(alarm);
        }
    }
    snapshot.rejected = session.Rejected();
    snapshot.labels = SensorLabelsOf(session.CurrentSettings());
    snapshot.guard = session.CurrentSettings().guard;
    snapshot.lastGuardAction = session.LastGuardEvent();
    // A last voltage setting is published only when the session holds a last command, paired with
    // the time of the last setting.
    if (const auto& command = session.LastSettingCommand()) {
        snapshot.lastVoltageSetting = VoltageSettingMade{RailName(command->rail()), command->value,
                                                         *session.LastSettingTime()};
    }
    snapshot.ticksRead = session.Counts().read;
    snapshot.ticksBusBusy = session.Counts().busBusy;
    snapshot.firstTick = session.Counts().first;
    snapshot.lastRead = session.Counts().lastRead;
    snapshot.guardRestored = session.GuardActions().restored;
    snapshot.guardFailed = session.GuardActions().failed;
    snapshot.lastSetting = session.LastSettingTime();
    // Each key's three parts are copied in order, followed by the count of settings made with that
    // key.
    for (const auto& [key, count] : session.SettingsMade()) {
        snapshot.voltageSettings.push_back({key[0], key[1], key[2], count});
    }
    snapshot.lastJournalRow = session.LastJournalRow();
    snapshot.profileInForce = session.ProfileInForce();
    snapshot.simulated = simulated;
    snapshot.version = std::move(version);
    return snapshot;
}
