/*
 * Drives AutoUpdateService through whole checks, downloads and installs, and judges it by its
 * results, its published state, the prefs, the cache directory, the log and the server's request
 * counts. Every test but the first switches automatic updates off before it builds the service, so
 * that no scheduled check mixes with the ones it starts itself. Published states may arrive after
 * the call that caused them, so tests wait for them before comparing. The server's counters run on
 * through a test, so looped cases compare differences.
 */
#include "app/frame/updates/auto_update_service.h"

#include "app/frame/updates/installer_file.h"
#include "app/frame/updates/tests/update_fixture.h"

#include <QFileInfo>

namespace kaliro::frame::testing {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using Kind = UpdateCheckResult::Kind;

// In milliseconds, the unit of the stored check time, so rows can be written as multiples of it.
constexpr qint64 kHour = 3'600'000;

class AutoUpdateServiceTest : public UpdateTest {
protected:
    // Waits for the check under way, or for one started now.
    UpdateCheckResult check(AutoUpdateService& service) { return testenv::get(service.checkAndUpdate()); }
    // Passes at once when no check is under way, so the check to wait for must have begun before
    // the call.
    void waitForIdle(AutoUpdateService& service)
    {
        EXPECT_TRUE(testenv::waitUntil([&] { return !service.state().checking; }));
    }
    // Reads the disk, not the prefs, so a file that was left behind without being recorded shows
    // up as well.
    QStringList cacheFiles() const { return QDir(cacheDir()).entryList(QDir::Files); }
    // Runs `onNotice` for each notice published after the call (not a check's start or end).
    static StreamSubscription followNotices(AutoUpdateService& service, std::function<void(const AutoUpdateState&)> onNotice)
    {
        // The lambda keeps its own copy of the notice count, taken at the call, so earlier notices
        // are not reported. A state with an unchanged count comes from a check starting or ending
        // and is passed over. It looks for a change, not a difference: one state that carried two
        // new notices would run onNotice once.
        return service.stateStream().subscribe(&service, [seen = service.state().installerNotices, onNotice](
                                                             const AutoUpdateState& state) mutable {
            if (state.installerNotices == seen)
                return;
            seen = state.installerNotices;
            onNotice(state);
        });
    }
};

// Each row sets the time of the last check relative to kNow, builds a service, and looks at
// whether the feed was read at once and at the first wait given to the timer.
TEST_F(AutoUpdateServiceTest, ChecksWhenDueAndThenDaily)
{
    struct Case {
        const char* what;
        std::optional<qint64> lastCheckAgo;  // ms before now; none: never checked
        bool installerWaiting;
        bool checksAtOnce;
        milliseconds firstWait;
        QString logged;  // the info line between "Starting" and "scheduled"
    };
    // The wait is 24 hours less the time since the last check. After 3 hours that is 21 hours;
    // after 3 hours and 61 seconds it is 20:58:59, logged as "20h 58m" because seconds are cut
    // off, not rounded. Exactly 24 hours already counts as due. A check 5 hours in the future
    // would give 29 hours by the same sum, so it is treated as due instead.
    const Case cases[] = {
        {"first start ever", std::nullopt, false, true, hours(24), {}},
        {"three hours after a check", 3 * kHour, false, false, hours(21), QStringLiteral("Last check was recent, next check in: 21h 0m")},
        {"a minute and a bit later", 3 * kHour + 61'000, false, false, hours(21) - milliseconds(61'000),
         QStringLiteral("Last check was recent, next check in: 20h 58m")},
        {"a day after a check", 24 * kHour, false, true, hours(24), {}},
        {"an installer is waiting", kHour, true, true, hours(24), {}},
        {"a check in the future (the clock went back)", -5 * kHour, false, true, hours(24), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetPrefs();
        if (c.lastCheckAgo)
            prefs().setLastUpdateCheckTime(kNow - *c.lastCheckAgo);
        // Only the path is recorded and no file is written: the record is enough to make a check
        // due even one hour after the last.
        prefs().setDownloadedInstallerPath(c.installerWaiting ? std::optional(inCache(QStringLiteral("KaliroInstaller_1.4.5.exe")))
                                                              : std::nullopt);
        // Cleared for each row, so that the size of 1 below proves that starting the service
        // starts the timer once.
        timerStarts.clear();
        const int requestsBefore = server.feedRequests;
        // Must exist before the service, whose first lines are logged while it is being made.
        LogRecorder logs;
        auto service = makeService();
        waitForIdle(*service);
        EXPECT_EQ(server.feedRequests - requestsBefore, c.checksAtOnce ? 1 : 0);
        ASSERT_EQ(timerStarts.size(), 1u);
        EXPECT_EQ(timerStarts[0], c.firstWait);
        // The whole list of info lines is compared, so a row that checks at once also proves that
        // the "recent" line was not logged.
        QStringList expected{QStringLiteral("Starting auto-update service")};
        if (!c.logged.isEmpty())
            expected << c.logged;
        else
            expected << QStringLiteral("checkAndUpdate");
        expected << QStringLiteral("Auto-update service scheduled to check daily");
        EXPECT_EQ(logs.lines(LogLevel::info), expected);

        // Every tick checks and waits a day for the next.
        lastTimer->fire();
        waitForIdle(*service);
        EXPECT_EQ(server.feedRequests - requestsBefore, c.checksAtOnce ? 2 : 1);
        EXPECT_EQ(timerStarts.back(), hours(24));
        // Holds for the rows that did not check at the start too, since the tick above did.
        EXPECT_EQ(prefs().lastUpdateCheckTime(), kNow);
    }
}

// Turning the switch has to change the stored setting, the published state and the timer together.
// With the setting off, making the service starts neither a timer nor a check.
TEST_F(AutoUpdateServiceTest, TheSwitchStartsAndStopsTheDailyCheck)
{
    prefs().setAutoUpdate(false);
    auto service = makeService();
    EXPECT_TRUE(timerStarts.empty());
    EXPECT_FALSE(service->state().checking);

    int notified = 0;
    const StreamSubscription listener = followNotices(*service, [&](const AutoUpdateState&) { ++notified; });
    LogRecorder logs;
    service->setAutoUpdate(true);
    EXPECT_TRUE(prefs().autoUpdate());
    ASSERT_TRUE(testenv::waitUntil([&] { return notified == 1; }));
    EXPECT_TRUE(service->state().autoUpdate);
    ASSERT_NE(lastTimer, nullptr);
    EXPECT_TRUE(lastTimer->isActive());
    // The check that the switch started has to end first, or its log lines could land among the
    // last two lines compared below.
    waitForIdle(*service);
    service->setAutoUpdate(false);
    EXPECT_FALSE(prefs().autoUpdate());
    ASSERT_TRUE(testenv::waitUntil([&] { return notified == 2; }));
    EXPECT_FALSE(service->state().autoUpdate);
    EXPECT_TRUE(logs.lines(LogLevel::info).contains(QStringLiteral("Auto-update enabled - will check daily for updates")));
    EXPECT_EQ(logs.lines(LogLevel::info).mid(logs.lines(LogLevel::info).size() - 2),
              (QStringList{QStringLiteral("Stopping auto-update service"), QStringLiteral("Auto-update disabled")}));

    // After dispose nobody is told any more.
    service->dispose();
    service->publishNotice();
    // Gives a notice sent by mistake the chance to arrive before the count is compared.
    testenv::drainEvents();
    EXPECT_EQ(notified, 2);
}

TEST_F(AutoUpdateServiceTest, DownloadsANewerInstallerAndChecksItsDigest)
{
    prefs().setAutoUpdate(false);
    server.setFeed(oneRelease(QStringLiteral("v1.5.0")));
    auto service = makeService();
    // An entry reads version/file, with "-" for no download: "1.5.0/" is a download under way with
    // nothing waiting yet.
    QStringList seen;  // what each notice showed: the version under way, the installer waiting
    const StreamSubscription listener = followNotices(*service, [&](const AutoUpdateState& state) {
        seen << state.downloadingVersion.value_or(QStringLiteral("-")) + QLatin1Char('/')
                    + QFileInfo(state.installerPath.value_or(QString())).fileName();
    });
    const UpdateCheckResult result = check(*service);
    // Waits for three notices and then compares the entire list, so their order and number both
    // count.
    ASSERT_TRUE(testenv::waitUntil([&] { return seen.size() >= 3; }));
    EXPECT_EQ(result.kind, Kind::update);
    EXPECT_EQ(result.version, QStringLiteral("1.5.0"));
    const QString path = inCache(QStringLiteral("KaliroInstaller_1.5.0.exe"));
    EXPECT_EQ(prefs().downloadedInstallerPath(), path);
    // The download has to be complete on disk, not just recorded in the prefs.
    EXPECT_EQ(QFile(path).size(), server.installer().size());
    EXPECT_EQ(prefs().downloadedInstallerDigest(),
              QString::fromLatin1(QCryptographicHash::hash(server.installer(), QCryptographicHash::Sha256).toHex()));
    // The version under way is gone in the same notice that first shows the installer, so no
    // listener sees both at once.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("-/"), QStringLiteral("1.5.0/"), QStringLiteral("-/KaliroInstaller_1.5.0.exe")}));
    EXPECT_EQ(service->pendingInstaller(), (PendingInstaller{QStringLiteral("1.5.0"), path}));
    EXPECT_EQ(prefs().lastUpdateCheckTime(), kNow);
}

// The result tells what the feed offers, so it stays an update even when the download fails; the
// failure appears only in the log and in what is missing afterwards.
TEST_F(AutoUpdateServiceTest, AFailedOrForeignDownloadIsNotRecordedButTheCheckCounts)
{
    struct Case {
        const char* what;
        QString digest;
        int installerStatus;
        QString logged;
    };
    // The first digest is 64 hex digits, so the feed reader accepts it and the mismatch can only
    // show once the file has been downloaded. The second row fails earlier, on the installer's own
    // answer.
    const Case cases[] = {
        {"another digest", QStringLiteral("sha256:") + QString(64, QLatin1Char('0')), 200,
         QStringLiteral("Error downloading update: the installer's SHA-256 does not match the release")},
        {"no installer there", QStringLiteral("sha256:{sha256}"), 404, QStringLiteral("Error downloading update: no core here")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetPrefs(QJsonObject{{"autoUpdate", false}});
        server.setInstaller("MZ bytes", c.installerStatus);
        server.setFeed(oneRelease(QStringLiteral("v1.5.0"), c.digest));
        auto service = makeService();
        LogRecorder logs;
        EXPECT_EQ(check(*service).kind, Kind::update);
        EXPECT_EQ(logs.lines(LogLevel::error), QStringList{c.logged});
        EXPECT_EQ(prefs().downloadedInstallerPath(), std::nullopt);
        EXPECT_EQ(service->state().downloadingVersion, std::nullopt);
        // A rejected or partly fetched file must not stay in the cache.
        EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(u' ').toStdString();
        // The time moves on despite the failure, so the next scheduled check waits its full day
        // instead of trying again at once.
        EXPECT_EQ(prefs().lastUpdateCheckTime(), kNow);
    }
}

// Each row starts with a recorded installer or none, runs one check, and compares the downloads
// made, the record and the files on disk.
TEST_F(AutoUpdateServiceTest, AWaitingInstallerIsKeptReplacedOrDroppedByTheFeed)
{
    struct Case {
        const char* what;
        QString waiting;      // the installer recorded (in the cache)
        QString skipVersion;  // empty: none
        QString feedTag;
        QString digest;
        int downloads;        // installer requests the check makes
        QString recordedAfter;
    };
    const QString sameDigest = QStringLiteral("sha256:{sha256}");
    const QString otherDigest = QStringLiteral("sha256:") + QString(64, QLatin1Char('1'));
    // In the second row the waiting file does not fit the published digest, so it is dropped and
    // fetched once more; the server sends the same bytes, which fail again, and nothing is left.
    // The last two rows show that a skip covers just that version: 1.5.0 is not fetched, while
    // 1.6.0 is.
    const Case cases[] = {
        {"the newest, kept and offered", "KaliroInstaller_1.5.0.exe", {}, "v1.5.0", sameDigest, 0, "KaliroInstaller_1.5.0.exe"},
        {"the newest but changed since, fetched again", "KaliroInstaller_1.5.0.exe", {}, "v1.5.0", otherDigest, 1, {}},
        {"the newest but skipped, deleted", "KaliroInstaller_1.5.0.exe", "1.5.0", "v1.5.0", sameDigest, 0, {}},
        {"an older one, replaced", "KaliroInstaller_1.4.9.exe", {}, "v1.5.0", sameDigest, 1, "KaliroInstaller_1.5.0.exe"},
        {"skipped, nothing fetched", {}, "1.5.0", "v1.5.0", sameDigest, 0, {}},
        {"a later one than the skipped, fetched", {}, "1.5.0", "v1.6.0", sameDigest, 1, "KaliroInstaller_1.6.0.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting the prefs does not clear the cache, and a file from the previous row would
        // spoil the comparison of cacheFiles.
        for (const QString& file : cacheFiles())
            QFile::remove(inCache(file));
        resetPrefs(QJsonObject{{"autoUpdate", false}});
        server.setFeed(oneRelease(c.feedTag, c.digest));
        if (!c.waiting.isEmpty()) {
            // The file has the same bytes that the server offers, so only the row's digest decides
            // whether it still counts as unchanged.
            writeFile(inCache(c.waiting), server.installer());
            prefs().setDownloadedInstallerPath(inCache(c.waiting));
        }
        if (!c.skipVersion.isEmpty())
            prefs().setSkipVersion(c.skipVersion);
        auto service = makeService();
        const int before = server.installerRequests;
        check(*service);
        EXPECT_EQ(server.installerRequests - before, c.downloads);
        EXPECT_EQ(prefs().downloadedInstallerPath(), c.recordedAfter.isEmpty() ? std::nullopt : std::optional(inCache(c.recordedAfter)));
        // Exactly one file may remain, which also proves that the replaced 1.4.9 installer was
        // deleted.
        EXPECT_EQ(cacheFiles(), c.recordedAfter.isEmpty() ? QStringList() : QStringList{c.recordedAfter});
        EXPECT_EQ(prefs().lastUpdateCheckTime(), kNow);
    }
}

// A recorded installer is offered only if it is newer than the running version and lies in the
// cache. Asking for it also tidies up, so pendingInstaller is more than a read.
TEST_F(AutoUpdateServiceTest, OnlyANewerInstallerOfOursIsPending)
{
    const QString current = inCache(QStringLiteral("KaliroInstaller_1.4.2.exe"));
    writeFile(current, "MZ");
    prefs().setAutoUpdate(false);
    prefs().setDownloadedInstallerPath(current);
    // The running version equals the installer's, and equal is not newer: the file is deleted and
    // the record cleared.
    auto service = makeService(QStringLiteral("1.4.2"));
    EXPECT_EQ(service->pendingInstaller(), std::nullopt);
    EXPECT_FALSE(QFile::exists(current));
    EXPECT_EQ(prefs().downloadedInstallerPath(), std::nullopt);

    // A recorded path elsewhere is forgotten, and its file left alone.
    QTemporaryDir elsewhere;
    // 9.0 is newer than 1.4.2, so only its directory can be the reason to turn it down.
    const QString foreign = elsewhere.filePath(QStringLiteral("KaliroInstaller_9.0.exe"));
    writeFile(foreign, "MZ");
    prefs().setDownloadedInstallerPath(foreign);
    EXPECT_EQ(service->pendingInstaller(), std::nullopt);
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_EQ(prefs().downloadedInstallerPath(), std::nullopt);
}

// The false given to makeService stands for a platform that cannot run the installer. The check
// still reports an update and publishes its version, but requests no download.
TEST_F(AutoUpdateServiceTest, WhereInstallersDoNotRunANewerReleaseIsOnlyAnnounced)
{
    prefs().setAutoUpdate(false);
    server.setFeed(oneRelease(QStringLiteral("v1.5.0")));
    auto service = makeService(QStringLiteral("1.4.2"), false);
    EXPECT_EQ(check(*service).kind, Kind::update);
    EXPECT_EQ(service->state().availableVersion, QStringLiteral("1.5.0"));
    EXPECT_EQ(server.installerRequests, 0);
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_EQ(service->pendingInstaller(), std::nullopt);

    // Once the feed has nothing newer, nothing is announced.
    server.setFeed(QStringLiteral("[]"));
    EXPECT_EQ(check(*service).kind, Kind::noUpdate);
    EXPECT_EQ(service->state().availableVersion, std::nullopt);
}

// Calls made during a check share its outcome: one feed request, one download, and the same result
// for every caller.
TEST_F(AutoUpdateServiceTest, OverlappingChecksJoinTheOneUnderWay)
{
    prefs().setAutoUpdate(false);
    server.setFeed(oneRelease(QStringLiteral("v1.5.0")));
    auto service = makeService();
    int checkingChanges = 0;
    // followNotices leaves out a check's start and end, which are what is counted here, so this
    // listener compares the checking flag itself.
    const StreamSubscription checking = service->stateStream().subscribe(
        service.get(), [&, last = service->state().checking](const AutoUpdateState& state) mutable {
            if (state.checking != last)
                ++checkingChanges;
            last = state.checking;
        });
    // Holding the answer back keeps the first check under way until all three calls are made;
    // otherwise it might end before the third.
    server.holdFeed();
    QFuture<UpdateCheckResult> first = service->checkAndUpdate();
    // The second call comes right after the first, the third only once the request has reached the
    // server, so both moments of joining are covered.
    QFuture<UpdateCheckResult> second = service->checkAndUpdate();
    EXPECT_TRUE(service->state().checking);
    ASSERT_TRUE(testenv::waitUntil([&] { return server.feedRequests == 1; }));
    QFuture<UpdateCheckResult> third = service->checkAndUpdate();
    server.release();
    for (QFuture<UpdateCheckResult>* joined : {&first, &second, &third}) {
        const UpdateCheckResult result = testenv::get(*joined);
        EXPECT_EQ(result.kind, Kind::update);
        EXPECT_EQ(result.version, QStringLiteral("1.5.0"));
    }
    EXPECT_EQ(server.feedRequests, 1);
    EXPECT_EQ(server.installerRequests, 1);
    testenv::drainEvents();
    // One change to true and one back to false; a check started by a joined call would add more.
    EXPECT_EQ(checkingChanges, 2);

    // The next call is a check of its own.
    check(*service);
    EXPECT_EQ(server.feedRequests, 2);
}

// The body is a valid empty list, so the status alone makes the check fail; if it were ignored,
// the result would be noUpdate.
TEST_F(AutoUpdateServiceTest, AnUnreadableFeedIsAFailedCheckThatStillCounts)
{
    prefs().setAutoUpdate(false);
    server.setFeed(QStringLiteral("[]"), 403);
    auto service = makeService();
    LogRecorder logs;
    const UpdateCheckResult result = check(*service);
    EXPECT_EQ(result.kind, Kind::failed);
    // The text comes from the feed reader and reaches the result without any addition.
    EXPECT_EQ(result.failure, QStringLiteral("Status: 403"));
    EXPECT_EQ(logs.lines(LogLevel::warning), QStringList{QStringLiteral("Failed to fetch latest release. Status: 403")});
    EXPECT_EQ(prefs().lastUpdateCheckTime(), kNow);
}

// Walks one service through its install outcomes in turn: nothing waiting, refused by the
// launcher, started, and changed on disk. Each step relies on the state left by the one before.
TEST_F(AutoUpdateServiceTest, InstallingChecksTheInstallerAgainThenStartsItAndEnds)
{
    prefs().setAutoUpdate(false);
    server.setFeed(oneRelease(QStringLiteral("v1.5.0")));
    auto service = makeService();
    EXPECT_EQ(testenv::failureOf(service->installDownloadedUpdate()), QStringLiteral("No installer found"));

    check(*service);
    const QString path = inCache(QStringLiteral("KaliroInstaller_1.5.0.exe"));
    ASSERT_EQ(prefs().downloadedInstallerPath(), path);
    // A refusal by the launcher reaches the caller word for word and does not end the program. The
    // installer stays recorded, so the next attempt can succeed without a new download.
    launcher->refusal = "the installer's signature is not valid (error 5)";
    EXPECT_EQ(testenv::failureOf(service->installDownloadedUpdate()), QStringLiteral("the installer's signature is not valid (error 5)"));
    EXPECT_EQ(exits, 0);
    launcher->refusal.clear();
    // An empty text stands for success, as failureOf has no failure to report.
    EXPECT_EQ(testenv::failureOf(service->installDownloadedUpdate()), QString());
    // The launcher gets the path with the platform's own separators, while the prefs keep it as Qt
    // writes it.
    EXPECT_EQ(launcher->started, QStringList{QDir::toNativeSeparators(path)});
    EXPECT_EQ(exits, 1);

    // Changed after its download: refused and deleted.
    writeFile(path, "MZ something else");
    LogRecorder logs;
    EXPECT_EQ(testenv::failureOf(service->installDownloadedUpdate()), QStringLiteral("the installer's SHA-256 does not match the release"));
    EXPECT_EQ(logs.lines(LogLevel::error),
              QStringList{QStringLiteral("Error verifying update: the installer's SHA-256 does not match the release")});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(prefs().downloadedInstallerPath(), std::nullopt);
    // Still 1 from the earlier start: the digest is compared before the launcher is called, so the
    // changed file never reached it.
    EXPECT_EQ(launcher->started.size(), 1);
}

// Calls downloadInstaller directly, without a check, to look at the task itself: first one that
// runs to its end, then one cancelled halfway.
TEST_F(AutoUpdateServiceTest, TheInstallerDownloadIsATaskThatCountsItsStepsAndCanBeCancelled)
{
    prefs().setAutoUpdate(false);
    auto service = makeService();
    // No digest is given, as for a release that publishes none; the download is recorded all the
    // same.
    const ReleaseUpdate update{QStringLiteral("1.5.0"), server.installerUrl(), std::nullopt};

    const Task<void> finished = service->downloadInstaller(update);
    QList<TaskProgress> steps;
    QObject watcher;
    auto watching = finished.progress().subscribe(&watcher, [&](const TaskProgress& p) { steps << p; });
    testenv::get(finished.result());
    // The last progress may arrive after the result, so the test waits for it instead of reading
    // steps at once.
    ASSERT_TRUE(testenv::waitUntil([&] { return !steps.isEmpty() && steps.back().done == 2; }));
    EXPECT_EQ(steps.back(), (TaskProgress{2, 2, {}}));
    EXPECT_EQ(prefs().downloadedInstallerPath(), inCache(QStringLiteral("KaliroInstaller_1.5.0.exe")));

    // Cancelled while the file is on its way: the task ends at once, nothing is recorded
    // and no file stays behind once the download has ended.
    service->discardInstaller();
    server.holdInstaller();
    const Task<void> cancelled = service->downloadInstaller(update);
    // The first download was request 1, so a count of 2 shows that the second is on its way before
    // it is cancelled.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.installerRequests == 2; }));
    cancelled.cancel();
    // The server still holds the file at this point, so the result cannot have waited for the
    // transfer.
    EXPECT_EQ(testenv::failureOf(cancelled.result()), QStringLiteral("cancelled"));
    // Lets the held transfer end, after which the cache has to become empty.
    server.release();
    EXPECT_TRUE(testenv::waitUntil([&] { return cacheFiles().isEmpty(); })) << cacheFiles().join(u' ').toStdString();
    EXPECT_EQ(prefs().downloadedInstallerPath(), std::nullopt);
}

}  // namespace
}  // namespace kaliro::frame::testing
