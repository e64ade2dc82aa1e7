/*
 * Turns the service's state into the settings tile's look and passes the tile's switch and button
 * on to the service. Each state the service publishes emits changed(), after which look() can be
 * asked for the new picture. The only state kept here is m_failure, the reason the last on-demand
 * check failed, since the service's state has no place for it.
 */
#include "app/frame/updates/auto_update_tile_state.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/preference_store.h"
#include "app/frame/updates/auto_update_service.h"

namespace kaliro::frame {
namespace {

QString checkFailedText(const QString& reason)
{
    return tr2(QStringLiteral("Failed to check for updates: "), QStringLiteral("检查更新失败: ")) + reason;
}

}  // namespace

AutoUpdateTileState::AutoUpdateTileState(AutoUpdateService& service, std::function<void(bool)> switchSubscriptionUpdates,
                                         QObject* parent)
    : QObject(parent), m_service(service), m_switchSubscriptionUpdates(std::move(switchSubscriptionUpdates))
{
    m_listener = m_service.stateStream().subscribe(this, [this](const AutoUpdateState&) { emit changed(); });
}

AutoUpdateTileLook AutoUpdateTileState::look() const
{
    using Activity = AutoUpdateTileLook::Activity;
    AutoUpdateTileLook look;
    const AutoUpdateState& state = m_service.state();
    look.autoUpdate = state.autoUpdate;
    look.canCheck = !state.checking;
    // Downloading is tested before checking because a check stays under way while its installer
    // downloads; the other order would hide the download text.
    if (const auto& version = state.downloadingVersion) {
        look.activity = Activity::downloading;
        look.activityText = tr2(QStringLiteral("Downloading ") + *version + QStringLiteral("..."),
                                QStringLiteral("正在下载") + *version + QStringLiteral("..."));
    } else if (state.checking) {
        look.activity = Activity::checking;
        look.activityText = tr2(QStringLiteral("Checking for updates..."), QStringLiteral("正在检查更新..."));
    } else if (m_failure) {
        // The failure goes before a known newer version and stays until the next on-demand check
        // resets it; scheduled checks do not touch it.
        look.activity = Activity::failed;
        look.activityText = checkFailedText(*m_failure);
    } else if (const auto& version = state.availableVersion) {
        look.activity = Activity::available;
        look.activityText = tr2(QStringLiteral("New version ") + *version + QStringLiteral(" is available"),
                                QStringLiteral("发现新版本") + *version);
    }
    return look;
}

void AutoUpdateTileState::setAutoUpdate(bool enable)
{
    m_service.setAutoUpdate(enable);
    if (m_switchSubscriptionUpdates)
        m_switchSubscriptionUpdates(enable);
}

void AutoUpdateTileState::checkAndUpdate()
{
    m_failure.reset();
    QFuture<UpdateCheckResult> check = m_service.checkAndUpdate();
    // The old failure is gone, yet joining a check already under way publishes nothing, so the
    // tile has to be told here.
    emit changed();
    whenFinished(check, this, [this](Outcome<UpdateCheckResult> outcome) {
        if (!outcome.ok())
            return;
        const UpdateCheckResult& result = *outcome.value;
        // An update found needs no message: the service has published it, and look() shows it.
        if (result.kind == UpdateCheckResult::Kind::noUpdate) {
            showSnackbar(tr2(QStringLiteral("No new versions"), QStringLiteral("无更新版本")));
        } else if (result.kind == UpdateCheckResult::Kind::failed) {
            m_failure = result.failure;
            showSnackbar(checkFailedText(result.failure));
            emit changed();
        }
    });
}

}  // namespace kaliro::frame
