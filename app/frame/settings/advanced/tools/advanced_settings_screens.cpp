// Draws the Advanced page and the Proxy Share page offscreen in English and Chinese,
// 480 (standalone, with their bars) and 1280 wide (embedded), light and dark, in
// their states, and writes them as PNGs.
// Usage: advanced_settings_screens <output directory>
#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/base/views/form_dialog.h"
#include "app/base/views/screenshot_tool.h"
#include "app/base/views/toggle_switch.h"
#include "app/frame/settings/advanced/settings_core_control.h"
#include "app/frame/settings/advanced/views/advanced_settings_page.h"
#include "app/frame/settings/advanced/views/proxy_share_page.h"
#include "app/frame/settings/advanced/views/settings_text_field.h"
#include "app/frame/settings/advanced/views/system_proxy_port_setting.h"

#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace kaliro::frame {
namespace {

// The core never runs here.
class IdleCore final : public SettingsCoreControl {
public:
    QFuture<void> restartIfConnected() override { return doneFuture(); }
    QFuture<void> applyProxyShare() override { return doneFuture(); }
};

// The pictures show one page at a time: a pushed page is not drawn.
class IdleNavigator final : public PageNavigator {
public:
    void pushPage(QWidget* page) override { page->deleteLater(); }
    void removePage(QWidget* page) override { page->deleteLater(); }
};

// As the user types it: the field's own edit signals run.
void type(SettingsTextField* field, const QString& text)
{
    field->lineEdit()->selectAll();
    field->lineEdit()->insert(text);
}

int run(const QString& outDir)
{
    QTemporaryDir dir;
    PreferenceStore prefs = scratchPreferences(dir);
    IdleCore core;
    IdleNavigator navigator;

    using Make = std::function<std::unique_ptr<QWidget>(bool standalone)>;
    bool ok = true;
    const auto shoot = [&](const QString& stem, const Make& make, int height) {
        forEachLook({ThemeMode::light, ThemeMode::dark}, {480, 1280}, [&](const ScreenLook& look) {
            std::unique_ptr<QWidget> widget = make(look.width < 600);
            widget->setAttribute(Qt::WA_StyledBackground);
            widget->setBackgroundRole(QPalette::Window);
            widget->setAutoFillBackground(true);
            widget->resize(look.width, height);
            widget->show();
            QCursor::setPos(-100, -100);  // no hover on what the pointer would otherwise rest on
            settleBeforeGrab();
            ok &= savePicture(widget->grab(), QStringLiteral("%1/%2-%3.png").arg(outDir, stem, look.name()));
        });
    };

    const Make advanced = [&](bool standalone) -> std::unique_ptr<QWidget> {
        return std::make_unique<AdvancedSettingsPage>(AdvancedSettingsContext{prefs, core, navigator, [] {}}, standalone);
    };
    shoot(QStringLiteral("advanced-static-ports"), advanced, 900);
    // Random ports hide the fields; a chosen IP version hides the note.
    prefs.setDynamicSystemProxyPorts(true);
    prefs.setTun46Setting(Tun46Setting::BOTH);
    prefs.setFallbackToProxy(true);
    shoot(QStringLiteral("advanced-random-ports"), advanced, 800);
    prefs.setDynamicSystemProxyPorts(false);
    prefs.setTun46Setting(Tun46Setting::DYNAMIC);
    shoot(
        QStringLiteral("advanced-invalid-port"),
        [&](bool standalone) -> std::unique_ptr<QWidget> {
            auto page = advanced(standalone);
            type(page->findChild<SystemProxyPortSetting*>()->socksField(), QStringLiteral("70000"));
            return page;
        },
        900);

    // The HTTP port typed as the SOCKS one.
    shoot(
        QStringLiteral("advanced-same-port"),
        [&](bool standalone) -> std::unique_ptr<QWidget> {
            auto page = advanced(standalone);
            type(page->findChild<SystemProxyPortSetting*>()->httpField(), QString::number(prefs.socksPort()));
            return page;
        },
        900);

    const auto share = [&](bool standalone) { return std::make_unique<ProxySharePage>(prefs, core, standalone, [](QWidget*) {}); };
    shoot(QStringLiteral("proxy-share-off"), share, 500);
    prefs.setProxyShare(true);
    prefs.setSocksUdpAccociateAddress(QStringLiteral("192.168.1.20"));
    shoot(QStringLiteral("proxy-share-valid"), share, 700);
    shoot(
        QStringLiteral("proxy-share-invalid"),
        [&](bool standalone) -> std::unique_ptr<QWidget> {
            auto page = share(standalone);
            type(page->addressField(), QStringLiteral("192.168.1.300"));
            type(page->portField(), QStringLiteral("0"));
            type(page->udpAssociateField(), QStringLiteral("fe80::1%no-such-interface-name"));
            page->saveButton()->click();
            return page;
        },
        700);
    // The shared port typed as the local SOCKS one: refused on Save.
    shoot(
        QStringLiteral("proxy-share-same-port"),
        [&](bool standalone) -> std::unique_ptr<QWidget> {
            auto page = share(standalone);
            type(page->portField(), QString::number(prefs.socksPort()));
            page->saveButton()->click();
            return page;
        },
        700);
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::frame

int main(int argc, char** argv) { return kaliro::runScreenshotTool(argc, argv, "advanced_settings_screens", kaliro::frame::run); }
