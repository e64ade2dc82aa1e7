#pragma once

#include "app/base/replay_stream.h"
#include "app/base/shared_result.h"
#include "app/base/task.h"
#include "app/frame/updates/auto_update_options.h"
#include "app/frame/updates/release_feed.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace kaliro {
class PreferenceStore;
}
namespace kaliro::core_control {
class FileDownloader;
}

namespace kaliro::frame {

// How one check ended, for the on-demand button.
struct UpdateCheckResult {
    enum class Kind { noUpdate, update, failed };
    Kind kind = Kind::noUpdate;
    QString version;  // the newer release (update)
    QString failure;  // why the feed could not be read, or the check broke (failed)
};

// A downloaded installer newer than the running program.
struct PendingInstaller {
    QString version;
    QString path;
    bool operator==(const PendingInstaller&) const = default;
};

// What the self-update shows, one value at a time: the switch, a check under way, the
// version being downloaded, the newer release last found (and not skipped), the
// recorded installer, and how many times the install prompt was asked to look again
// (the switch, an installer recorded, found again or discarded, a release found or
// dropped; not the start or the end of a check).
struct AutoUpdateState {
    bool autoUpdate = true;
    bool checking = false;
    std::optional<QString> downloadingVersion;
    std::optional<QString> availableVersion;
    std::optional<QString> installerPath;
    quint64 installerNotices = 0;
    bool operator==(const AutoUpdateState&) const = default;
};

// The program's self-update: a daily check of the release feed, the installer of a
// newer release downloaded into the cache directory and checked against the digest
// the feed publishes, and its state published (the root view's install prompt and the
// settings tile follow it). Where installers are not downloaded
// (AutoUpdateOptions) a newer release is only announced. One instance for the
// process (the global autoUpdateService). UI thread.
class AutoUpdateService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::hours kCheckInterval{24};

    // Starts at once while the preference autoUpdate is on (absent counts as on).
    AutoUpdateService(QString currentVersion, core_control::FileDownloader& fileDownloader, PreferenceStore& prefs,
                      AutoUpdateOptions options, QObject* parent = nullptr);
    ~AutoUpdateService() override;

    const QString& currentVersion() const { return m_currentVersion; }
    const ReleaseFeed& feed() const { return m_feed; }

    // Arms the daily timer (checking at once when a check is due) unless it is armed.
    void start();
    void stop();
    // Stops; the state's subscribers are told nothing more.
    void dispose();
    // The preference autoUpdate (absent counts as on).
    bool autoUpdate() const;
    // The tile's switch: stores autoUpdate, publishes the state, starts or stops.
    void setAutoUpdate(bool enable);

    // One check; never fails. A call while a check runs joins it.
    QFuture<UpdateCheckResult> checkAndUpdate();
    // A check is due: an installer is waiting, there was none yet, or the last one
    // is 24 hours old (or lies in the future: the clock was set back).
    bool shouldCheckNow() const;
    // From now to the next daily check, zero when none was made yet, at most 24 hours.
    std::chrono::milliseconds timeUntilNextCheck() const;

    // Downloads the installer of `update` into the cache directory, named after its
    // version, checks its digest when the feed gave one, and records it; its progress
    // counts those two steps. Cancelled, it records nothing.
    Task<void> downloadInstaller(const ReleaseUpdate& update);
    // Deletes the recorded installer (only a file of ours in the cache directory) and
    // forgets it, publishing the state; nothing when none is recorded.
    void discardInstaller();
    // The recorded installer when it is ours, still there and newer than the running
    // program (and installers are offered here); any other is discarded.
    std::optional<PendingInstaller> pendingInstaller();
    // The prompt's "Skip this version": remembered, and its installer discarded.
    void skipVersion(const QString& version);
    // Checks the recorded installer again (its place, its name, its digest), starts it
    // and ends the program. Fails with the reason; "No installer found" when none is recorded.
    QFuture<void> installDownloadedUpdate();

    // The latest state, and the stream that replays it to each new subscriber.
    const AutoUpdateState& state() const { return m_current; }
    const ReplayStream<AutoUpdateState>& stateStream() const { return m_state; }
    // Publishes the state as one more occasion for the install prompt to look again.
    void publishNotice() { publish(true); }

private:
    // The stored switch and installer read again; `notice` counts one more occasion.
    void publish(bool notice);
    QFuture<void> handleUpdate(const ReleaseUpdate& update);
    QFuture<void> downloadAndRecord(const ReleaseUpdate& update);
    void finishCheck(UpdateCheckResult result, bool storeCheckTime);
    // The recorded installer is no longer the release's file: logged and discarded.
    void dropChangedInstaller();
    void setAvailableVersion(std::optional<QString> version);

    QString m_currentVersion;
    core_control::FileDownloader& m_fileDownloader;
    PreferenceStore& m_prefs;
    AutoUpdateOptions m_options;
    ReleaseFeed m_feed;
    std::unique_ptr<SingleShotTimer> m_timer;
    std::shared_ptr<SharedResult<UpdateCheckResult>> m_check;
    AutoUpdateState m_current;
    ReplayStream<AutoUpdateState> m_state;
};

}  // namespace kaliro::frame
