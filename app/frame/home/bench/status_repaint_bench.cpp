// From a status published on the status feed to the connection button redrawn and the
// tray's menu replaced, through the Qt event loop as in the program (offscreen).
#include "app/frame/home/views/connection_button.h"
#include "app/frame/tray/window_tray_host_state.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kaliro;
using namespace kaliro::frame;
using core_control::ZuelStatus;

namespace {

// Counts after the base class has painted, so a higher count means the drawing is done.
class CountingButton : public ConnectionButton {
public:
    using ConnectionButton::ConnectionButton;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ConnectionButton::paintEvent(event);
        ++paints;
    }
};

// Takes the place of the desktop's tray and draws nothing; the menus handed over are counted, the
// rest is ignored.
class CountingTray : public TrayIconFacility {
public:
    void setIcon(const QString&) override {}
    void setToolTip(const QString&) override {}
    void setMenu(const std::vector<TrayMenuItem>&) override { ++menus; }
    void popUpMenu() override {}
    void remove() override {}
    int menus = 0;
};

void BM_StatusToButtonAndTray(benchmark::State& state)
{
    QTemporaryDir dir;
    PreferenceStore prefs(std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("preferences.json")), QJsonObject{}));
    // Declared before the button and the host, which are given it, so it outlives both.
    ReplayStream<ZuelStatus> statuses{ZuelStatus::disconnected};
    CountingButton button(Size::large, false, statuses, [](const core_control::ProxyStateEvent&) {});
    button.show();
    QWidget window;
    WindowFrame frame(&window);
    CountingTray tray;
    WindowTrayHostState host({frame, tray, prefs, statuses, [](const core_control::ProxyStateEvent&) {}, [] {}});
    // Works off the events of the first showing, so that they do not fall into the timed loop.
    QCoreApplication::processEvents();

    bool connected = false;
    for (auto _ : state) {
        const int paints = button.paints;
        const int menus = tray.menus;
        connected = !connected;
        statuses.publish(connected ? ZuelStatus::connected : ZuelStatus::disconnected);
        // Both counters were read before publishing, so an update made during the publish call
        // counts too. Each change must bring a paint and a menu, or this loop never ends.
        while (button.paints == paints || tray.menus == menus)
            QCoreApplication::processEvents();
    }
}
// Measures wall-clock time, so waiting for events counts as well as processor time.
BENCHMARK(BM_StatusToButtonAndTray)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
