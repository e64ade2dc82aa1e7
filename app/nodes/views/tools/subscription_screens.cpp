// Draws the Nodes page's Subscription segment and the update failure dialog offscreen,
// in English and Chinese, 480 and 1280 wide, in the light theme: no subscriptions,
// one, many (pinned, long names, one updating), every update running with the
// switch off, and the failure dialog of a failed update. Writes PNGs.
// Usage: subscription_screens <output directory>
#include "app/base/app_directories.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/base/views/screenshot_tool.h"
#include "app/nodes/subscription_refresher.h"
#include "app/nodes/subscriptions_controller.h"
#include "app/nodes/views/subscription_failure_dialog.h"
#include "app/nodes/views/subscriptions_panel.h"
#include "app/nodes/views/tools/screenshot_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPushButton>
#include <QTemporaryDir>

namespace kaliro::nodes {
namespace {

// Updates that never end, so that their spinners show.
class HeldRefresher : public SubscriptionRefresher {
public:
    // The overrides without a future do nothing: the pictures need no change notices and no timed
    // updates.
    void notifyUpdated() override {}
    StreamSubscription listenForHandlerChanges(QObject*, std::function<void()>) override { return {}; }
    // One update and the periodic run share the same unfinished future, so whichever the
    // controller starts stays in progress.
    QFuture<void> updateOne(qint64) override { return m_held.future(); }
    QFuture<void> runPeriodic() override { return m_held.future(); }
    void followAutoUpdate(bool) override {}
    void restart() override {}

private:
    // Nothing in this class completes it, which is what keeps the updates running for as long as
    // the refresher lives.
    Completer<void> m_held;
};

bool save(QWidget& widget, const QString& path)
{
    // Lets pending layout and paint events run first, so the grab shows the widget in its final
    // arrangement.
    QCoreApplication::processEvents();
    return savePicture(widget.grab(), path);
}

// Stores the subscriptions with index `from` up to but not including `to`, so a later call can
// continue where the last one stopped. The index alone decides the name, the link and the special
// cases, and names start over after seven.
void storeSubscriptions(const store::OutboundHandlerDao& dao, int from, int to)
{
    // A fixed local time, so it reads as 9:30 in whichever time zone the tool runs, and the stored
    // times do not depend on the day of the run.
    const qint64 monday = QDateTime(QDate(2026, 12, 14), QTime(9, 30)).toMSecsSinceEpoch();
    const char* names[] = {"Home", "Work line with a name far too long to fit in a narrow window, so it is elided",
                           "备用", "Travel", "Backup", "Gaming", "Streaming"};
    for (int i = from; i < to; ++i) {
        store::SubscriptionsCompanion values;
        values.name = QString::fromUtf8(names[i % 7]);
        values.link = QStringLiteral("https://127.0.0.%1/sub").arg(i + 1);
        values.description = i == 1 ? QStringLiteral("12.5 GB left, ends 2027-01-31") : QString();
        // "Backup" failed its last refresh half an hour after its last success.
        values.lastUpdate = i == 2 ? 0 : monday + i * 3'600'000 + (i == 4 ? 1'800'000 : 0);
        // Each index adds an hour: index 4 succeeded at 13:30 and was last tried at 14:00. Index 2
        // has 0 for both times.
        values.lastSuccessUpdate = i == 2 ? 0 : monday + i * 3'600'000;
        values.placeOnTop = i == 3;
        // Waits for each insert, so the rows go in by index and are all stored before a panel
        // reads them.
        dao.insertSubscription(values).waitForFinished();
    }
}

// Fills both the reasons and the failed node lines. The run below clears the reasons in a second
// result to draw the dialog with node lines alone.
UpdateResult failedUpdate()
{
    UpdateResult result{1, 2, 148, {}, {}};
    result.errorReasons = {{QStringLiteral("Work"), QStringLiteral("Get \"https://127.0.0.2\": dial tcp 127.0.0.2:443: connection refused")},
                           {QStringLiteral("Travel"), QStringLiteral("no node in the downloaded content")}};
    for (int i = 1; i <= 12; ++i)
        result.failedNodes << QStringLiteral("vmess://broken-line-%1-with-a-very-long-payload-that-wraps-over-lines").arg(i);
    return result;
}

int run(const QString& outDir)
{
    // Declared before the database and the preferences that are set up from it, so the directory
    // is removed after they are gone.
    QTemporaryDir dir;
    setAppSupportDirectory(dir.path());
    store::AppDatabase db(screenshotStoreHooks(dir));
    const store::OutboundHandlerDao dao(db);
    PreferenceStore prefs = scratchPreferences(dir);
    HeldRefresher updater;
    SubscriptionsController controller(dao, updater, prefs);

    bool ok = true;
    int stored = 0;
    // The counts have to rise from state to state, because rows are only added: "one" stores index
    // 0 and "many" adds 1 to 6. `stored` carries the count reached so far.
    const struct {
        const char* name;
        int subscriptions;
    } states[] = {{"empty", 0}, {"one", 1}, {"many", 7}};
    for (const auto& state : states) {
        storeSubscriptions(dao, stored, state.subscriptions);
        stored = state.subscriptions;
        forEachLook({ThemeMode::light}, {480, 1280}, [&](const ScreenLook& look) {
            LayoutModel layout{look.width};
            SubscriptionsPanel panel({&controller, dao, &prefs, &layout, {}, [](NodeListEvent) {},
                                      [](QWidget* parent) { return new QPushButton(tr2(QStringLiteral("+ Add nodes"), QStringLiteral("+ 添加节点")), parent); }});
            panel.resize(look.width, 640);
            panel.show();
            // The row count alone is not enough: in the "empty" state it is 0 before the list has
            // been read, so listLoaded() has to hold as well.
            waitUntil([&] { return panel.listLoaded() && panel.rows().size() == state.subscriptions; });
            ok &= save(panel, QStringLiteral("%1/subscriptions-%2-%3-%4.png")
                                  .arg(outDir, QString::fromLatin1(state.name), AppLocalizations{look.language}.localeName())
                                  .arg(look.width));
        });
    }

    // Every update running, the switch off; then a row's own update.
    prefs.setAutoUpdate(false);
    // Comes after the pictures of the three states, since the held updates do not finish and would
    // put spinners into them. It is sent once, and the updates are still running for every look
    // below.
    controller.add(UpdateAllSubscriptionsEvent{});
    forEachLook({ThemeMode::light}, {480, 1280}, [&](const ScreenLook& look) {
        const QString lang = AppLocalizations{look.language}.localeName();
        const int width = look.width;
        LayoutModel layout{width};
        SubscriptionsPanel panel({&controller, dao, &prefs, &layout, {}, [](NodeListEvent) {}, {}});
        panel.resize(width, 640);
        panel.show();
        // `stored` is 7 by now, so an unread list cannot pass for a full one and the row count is
        // enough.
        waitUntil([&] { return panel.rows().size() == stored; });
        ok &= save(panel, QStringLiteral("%1/subscriptions-updating-%2-%3.png").arg(outDir, lang).arg(width));
        SubscriptionFailureDialog dialog(failedUpdate());
        // The dialog is drawn from its own result, apart from the controller. Its width follows
        // the look: 440 for the narrow one of 480, otherwise 560.
        dialog.resize(width == 480 ? 440 : 560, 480);
        dialog.show();
        ok &= save(dialog, QStringLiteral("%1/subscription-failures-%2-%3.png").arg(outDir, lang).arg(width));
        UpdateResult onlyNodes = failedUpdate();
        onlyNodes.errorReasons.clear();
        SubscriptionFailureDialog nodesOnly(onlyNodes);
        nodesOnly.resize(width == 480 ? 440 : 560, 360);
        nodesOnly.show();
        ok &= save(nodesOnly, QStringLiteral("%1/subscription-failures-nodes-%2-%3.png").arg(outDir, lang).arg(width));
        // A 404: a reason, no node lines, so no "Failed nodes" heading.
        UpdateResult reasonsOnly{0, 1, 0, {{QStringLiteral("Work"), QStringLiteral("404 Not Found")}}, {}};
        SubscriptionFailureDialog notFound(reasonsOnly);
        notFound.resize(width == 480 ? 440 : 560, 260);
        notFound.show();
        ok &= save(notFound, QStringLiteral("%1/subscription-failures-reasons-%2-%3.png").arg(outDir, lang).arg(width));
    });
    // The updates are still pending here, so the controller is closed with them open, while the
    // refresher and the store it uses still exist.
    controller.close();
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::nodes

int main(int argc, char** argv)
{
    return kaliro::runScreenshotTool(argc, argv, "subscription_screens", kaliro::nodes::run);
}
