/*
 * Turns panel events into store writes and refreshes, and publishes which refreshes are running.
 * An added or edited subscription passes the link check, is written to the store, and only then is
 * refreshed through the updater by its row id. State changes build on the latest state and go
 * through one emit step, so overlapping refreshes of different rows keep each other's marks. The
 * switch and interval setters do not use events: they store the preference first, then tell the
 * core and the updater.
 */
#include "app/nodes/subscriptions_controller.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/preference_store.h"
#include "app/base/report_error.h"
#include "app/nodes/subscription_link.h"
#include "app/nodes/subscription_refresher.h"
#include "app/store/store_error.h"

namespace kaliro::nodes {
namespace {

// SQLITE_CONSTRAINT_UNIQUE: the link column is unique.
constexpr int kDuplicateLink = 2067;

const QString kReportTag = QStringLiteral("SubscriptionsController");

bool isDuplicateLink(const std::exception_ptr& error)
{
    // The type behind an exception_ptr can only be examined by rethrowing it; an error that is not
    // a StoreError counts as no duplicate.
    try {
        std::rethrow_exception(error);
    } catch (const store::StoreError& e) {
        return e.extendedCode() == kDuplicateLink;
    } catch (...) {
        return false;
    }
}

// Core errors quote the link that failed; a log keeps only its scheme and host.
QString redactedError(const std::exception_ptr& error) { return redactLinks(errorText(error)); }

// Deep links post events without the form's check.
void showInvalidLink()
{
    showSnackbar(invalidSubscriptionLinkText());
}

}  // namespace

SubscriptionsController::SubscriptionsController(store::OutboundHandlerDao dao, SubscriptionRefresher& updater,
                                                 PreferenceStore& prefs, RefreshSwitchLinks core, QObject* parent)
    : QObject(parent), m_dao(std::move(dao)), m_updater(updater), m_prefs(prefs), m_core(std::move(core))
{
}

void SubscriptionsController::add(SubscriptionsEvent event)
{
    // Closing only refuses new events: a refresh already running still finishes and updates the
    // state.
    if (m_closed)
        return;
    // The overload is picked by the event's type, so a new event type needs its own handle() to
    // compile.
    std::visit([this](const auto& e) { handle(e); }, event);
}

void SubscriptionsController::emitState(SubscriptionsState state)
{
    if (state == m_state)
        return;
    // Stored before publishing, so a subscriber that calls state() sees the value it was just
    // sent.
    m_state = std::move(state);
    m_stream.publish(m_state);
}

void SubscriptionsController::setBusy(qint64 id, bool busy)
{
    // With 3 already updating, marking 5 gives {3, 5}; when 3 finishes, {5} remains.
    QSet<qint64> ids = m_state.updatingIds;
    if (busy)
        ids.insert(id);
    else
        ids.remove(id);
    emitState(m_state.withUpdatingIds(std::move(ids)));
}

void SubscriptionsController::whileUpdating(qint64 id, QFuture<void> update,
                                            std::function<void(const std::exception_ptr&)> onFailure)
{
    setBusy(id, true);
    whenFinished(update, this, [this, id, onFailure = std::move(onFailure)](Outcome<void> outcome) {
        // Cleared on success and failure alike, and before `onFailure`, so the row is no longer
        // busy when the error is handled.
        setBusy(id, false);
        if (!outcome.ok())
            onFailure(outcome.error);
    });
}

void SubscriptionsController::handle(const AddSubscriptionEvent& e)
{
    if (!isSubscriptionLink(e.link))
        return showInvalidLink();
    store::SubscriptionsCompanion values;
    values.name = e.name;
    // Trimmed so that the unique column compares links without the white space around them.
    values.link = e.link.trimmed();
    values.website = QString();
    values.description = QString();
    // Zero is the epoch, so the updater's schedule treats a row that was never refreshed as
    // overdue.
    values.lastUpdate = 0;
    values.lastSuccessUpdate = 0;
    whenFinished(m_dao.insertSubscription(values), this, [this](Outcome<store::Subscription> inserted) {
        if (!inserted.ok()) {
            if (isDuplicateLink(inserted.error))
                showSnackbar(tr2(QStringLiteral("Failed to add subscription, there is an existing subscription with the same link"),
                                 QStringLiteral("添加订阅失败，此订阅已存在")));
            else
                showSnackbar(tr2(QStringLiteral("Failed to add subscription"), QStringLiteral("添加订阅失败")));
            return;
        }
        // The refresh needs the id the insert produced. If it fails, the row stays stored and the
        // error is only logged.
        const qint64 id = inserted.value->id;
        whileUpdating(id, m_updater.updateOne(id), [](const std::exception_ptr& error) {
            appLogger().debug(QStringLiteral("addSubscirption error: ") + redactedError(error));
        });
    });
}

void SubscriptionsController::handle(const EditSubscriptionEvent& e)
{
    if (!isSubscriptionLink(e.link))
        return showInvalidLink();
    const qint64 id = e.id;
    whenFinished(m_dao.updateSubscription(id, {.name = e.name, .link = e.link.trimmed()}), this,
                 [this, id](Outcome<store::Subscription> stored) {
                     if (!stored.ok())
                         return reportError(kReportTag, redactedError(stored.error));
                     // The refresh follows every stored edit, even one that changed just the name.
                     whileUpdating(id, m_updater.updateOne(id),
                                   [](const std::exception_ptr& error) { reportError(kReportTag, redactedError(error)); });
                 });
}

void SubscriptionsController::handle(const UpdateSubscriptionEvent& e)
{
    whileUpdating(e.subscription.id, m_updater.updateOne(e.subscription.id),
                  [](const std::exception_ptr& error) { reportError(kReportTag, redactedError(error)); });
}

void SubscriptionsController::handle(const UpdateAllSubscriptionsEvent&)
{
    // Marks the whole pass with one flag, not row by row; runPeriodic() never fails, so its
    // outcome is ignored.
    emitState(m_state.withUpdatingAll(true));
    whenFinished(m_updater.runPeriodic(), this, [this](Outcome<void>) { emitState(m_state.withUpdatingAll(false)); });
}

void SubscriptionsController::switchAutoUpdate(bool on)
{
    m_prefs.setAutoUpdate(on);
    // The links are optional, and calling an empty std::function would throw.
    if (m_core.setAutoSubscriptionUpdate)
        logPushFailure(QStringLiteral("setAutoSubscriptionUpdate"), m_core.setAutoSubscriptionUpdate(on));
    m_updater.followAutoUpdate(on);
    if (m_core.setSelfUpdate)
        m_core.setSelfUpdate(on);
}

void SubscriptionsController::changeUpdateInterval(int minutes)
{
    // Must come before restart(), which computes the new due time from the stored interval. The
    // core is sent `minutes` as given, while the updater's timers use at least 10.
    m_prefs.setUpdateInterval(minutes);
    if (m_core.setSubscriptionInterval)
        logPushFailure(QStringLiteral("setSubscriptionInterval"), m_core.setSubscriptionInterval(minutes));
    m_updater.restart();
}

void SubscriptionsController::logPushFailure(const QString& tag, QFuture<void> push)
{
    // A failed push is only logged; the stored preference keeps its new value.
    whenFinished(push, this, [tag](Outcome<void> outcome) {
        if (!outcome.ok())
            appLogger().warning(tag, errorText(outcome.error));
    });
}

std::optional<EditSubscriptionEvent> editEventFor(const store::Subscription& row, const std::optional<SubscriptionInput>& input)
{
    // Renaming "A" to "B" with the same link still yields an event, carrying both fields.
    if (!input || (input->name == row.name && input->link == row.link))
        return std::nullopt;
    return EditSubscriptionEvent{row.id, input->name, input->link};
}

}  // namespace kaliro::nodes
