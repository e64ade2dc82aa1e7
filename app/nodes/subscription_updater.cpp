#include "app/nodes/subscription_updater.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/config/outbound_sections.h"
#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/nodes/subscription_link.h"
#include "app/store/app_database.h"

#include <QPointer>

#include <algorithm>

namespace kaliro::nodes {
namespace {

using core_control::ElvoStatus;
using namespace std::chrono;

// The shortest interval the timers use: a smaller stored value would make the
// updater ask the core again and again.
constexpr int kMinimumIntervalMinutes = 10;

// The longest single wait of the timer: QTimer refuses one past about 24.8 days (its
// milliseconds are an int), and a wait of days is better checked against the clock
// once a day than trusted to a suspended machine's timer.
constexpr milliseconds kLongestWait = hours(24);

}  // namespace

SubscriptionUpdater::SubscriptionUpdater(core_control::CoreClient& coreClient, store::AppDatabase& database,
                                         store::OutboundHandlerDao nodes, PreferenceStore& prefs, core_control::ElvoWindowsPlatform& runner,
                                         SubscriptionUpdaterOptions options, QObject* parent)
    : QObject(parent), m_database(database), m_nodes(nodes), m_prefs(prefs), m_runner(runner), m_now(std::move(options.now)),
      m_timer(std::move(options.timer)), m_update(std::move(options.update))
{
    if (!m_now)
        m_now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (!m_timer)
        m_timer = std::make_unique<QtSingleShotTimer>();
    if (!m_update)
        m_update = [&coreClient](const zuel::api::UpdateSubscriptionRequest& request) { return coreClient.updateSubscription(request); };
    m_timer->setOnTimeout([this] { onTimeout(); });
    m_lastStatus = m_runner.status();
    if (m_prefs.autoUpdate() && m_lastStatus == ElvoStatus::disconnected)
        start();
    m_statusSubscription = m_runner.statusStream().subscribe(this, [this](const core_control::ElvoStatusUpdate& update) {
        if (update.status == m_lastStatus)
            return;
        m_lastStatus = update.status;
        onStatus(update.status);
    });
}

void SubscriptionUpdater::onStatus(ElvoStatus status)
{
    // While connected the core refreshes by itself, from its configuration.
    if (status == ElvoStatus::connected)
        stop();
    else if (status == ElvoStatus::disconnected && m_prefs.autoUpdate())
        start();
}

int SubscriptionUpdater::intervalMinutes() const { return int(std::max<qint64>(kMinimumIntervalMinutes, m_prefs.updateInterval())); }

void SubscriptionUpdater::start()
{
    if (m_armed != Armed::none)
        return;
    whenFinished(scheduleNext(), this, [](Outcome<void> outcome) {
        if (!outcome.ok())
            appLogger().warning(QStringLiteral("scheduleNext"), errorText(outcome.error));
    });
}

void SubscriptionUpdater::stop()
{
    ++m_generation;
    m_timer->stop();
    m_armed = Armed::none;
}

void SubscriptionUpdater::restart()
{
    if (m_armed == Armed::none)
        return;
    stop();
    start();
}

void SubscriptionUpdater::followAutoUpdate(bool on)
{
    if (m_runner.status() != ElvoStatus::disconnected)
        return;
    if (on)
        start();
    else
        stop();
}

void SubscriptionUpdater::arm(Armed kind, milliseconds delay)
{
    m_armed = kind;
    m_dueAt = m_now() + delay.count();
    m_timer->start(std::min(delay, kLongestWait));
}

void SubscriptionUpdater::onTimeout()
{
    const milliseconds left(m_dueAt - m_now());
    if (left > milliseconds::zero())
        m_timer->start(std::min(left, kLongestWait));
    else
        runPeriodic();
}

QFuture<QDateTime> SubscriptionUpdater::lastUpdateTime()
{
    return flow(this, m_nodes.leastRecentlyUpdatedSubscription())
        .then([this](const std::optional<store::Subscription>& oldest) {
            return QDateTime::fromMSecsSinceEpoch(oldest ? oldest->lastUpdate : m_now());
        })
        .future();
}

QFuture<void> SubscriptionUpdater::scheduleNext()
{
    const quint64 generation = ++m_generation;
    return flow(this, lastUpdateTime())
        .then([this, generation](const QDateTime& base) {
            if (generation != m_generation)
                return;  // stopped, or scheduled anew, while the store was read
            const qint64 now = m_now();
            // A last update ahead of now was written under a wrong clock: it says
            // nothing of when the next one is due, so that one is due now.
            const qint64 due = base.toMSecsSinceEpoch() > now ? now : base.toMSecsSinceEpoch() + qint64(intervalMinutes()) * 60'000;
            const milliseconds delay(std::max<qint64>(0, due - now));
            appLogger().debug(QStringLiteral("next update in %1 minutes").arg(duration_cast<minutes>(delay).count()));
            arm(Armed::oneShot, delay);
        })
        .future();
}

QFuture<void> SubscriptionUpdater::runPeriodic()
{
    appLogger().debug(QStringLiteral("update subscriptions"));
    Completer<void> done;
    whenFinished(updateSubscriptions(true, 0), this, [this, done](Outcome<void> outcome) {
        if (!outcome.ok())
            appLogger().debug(QStringLiteral("update subscirptions failed: ") + redactLinks(errorText(outcome.error)));
        stop();
        // Armed again only where the schedule belongs: the refresh is on and the core,
        // which refreshes by itself, does not run.
        if (m_prefs.autoUpdate() && m_runner.status() == ElvoStatus::disconnected) {
            const int interval = intervalMinutes();
            appLogger().debug(QStringLiteral("next update in %1 minutes").arg(interval));
            arm(Armed::periodic, minutes(interval));
        }
        done.succeed();
    });
    return done.future();
}

QFuture<void> SubscriptionUpdater::updateSubscriptions(bool all, qint64 id)
{
    auto request = std::make_shared<zuel::api::UpdateSubscriptionRequest>();
    if (all)
        request->set_all(true);
    else
        request->set_id(qint32(id));
    *request->add_handlers() = core_control::defaultDirectHandler();
    store::NodeQuery fastestUsable;
    fastestUsable.usableOnly = true;
    fastestUsable.fastestFirst = true;
    fastestUsable.limit = 1;
    return flow(this, m_nodes.queryNodes(fastestUsable))
        .then([this, request](const QList<store::OutboundHandler>& best) {
            // Sent as for a connect: an imported node's TLS key-log file is cleared.
            if (!best.isEmpty())
                *request->add_handlers() = core_control::handlerConfigOfNode({best.first().id, best.first().config});
            return m_update(*request);
        })
        .then([this](const zuel::api::UpdateSubscriptionResponse& response) {
            showResult(response);
            notifyUpdated();
        })
        .future();
}

void SubscriptionUpdater::showResult(const zuel::api::UpdateSubscriptionResponse& response)
{
    const std::optional<AppLocalizations> localizations = currentLocalizations();
    const UpdateResult result = UpdateResult::fromResponse(response);
    BarOptions options;
    if (result.hasFailureDetail())
        options.action = BarAction{tr2(QStringLiteral("Failure detail"), QStringLiteral("失败详情")), [this, result] {
                                       if (m_presentFailures)
                                           m_presentFailures(result);
                                   }};
    showSnackbar(localizations ? updateResultText(result, *localizations) : QString(), 4s, options);
}

void SubscriptionUpdater::notifyUpdated()
{
    m_state.publish(SubscriptionUpdaterState{m_state.latest()->refreshes + 1});
    m_database.notifyUpdates({store::TableChange{QStringLiteral("subscriptions"), store::ChangeKind::update}});
}

StreamSubscription SubscriptionUpdater::listenForHandlerChanges(QObject* context, std::function<void()> onChange)
{
    // The replayed state is one the caller knows already; every later one is a refresh.
    return m_state.subscribe(
        context, [seen = m_state.latest()->refreshes, onChange = std::move(onChange)](const SubscriptionUpdaterState& state) mutable {
            if (state.refreshes == seen)
                return;
            seen = state.refreshes;
            onChange();
        });
}

}  // namespace kaliro::nodes
