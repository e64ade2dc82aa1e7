#include "app/frame/window/window_geometry.h"

#include "app/base/app_logger.h"
#include "app/base/preference_store.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kaliro::frame {
namespace {

// The screen that shows most of the frame; null when it meets none.
QScreen* screenShowingMostOf(const QRect& frame)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(frame);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

// Stored doubles become pixels only when they are plausible: a corrupt or hand-edited
// value (NaN, 1e300) must not turn into an undefined conversion or an unusable window.
std::optional<int> pixels(std::optional<double> value)
{
    constexpr double kLimit = 100000;
    if (!value || !std::isfinite(*value) || std::abs(*value) > kLimit)
        return std::nullopt;
    return static_cast<int>(std::lround(*value));
}

int extent(double stored, int fallback)
{
    const auto value = pixels(stored);
    return value && *value > 0 ? *value : fallback;
}

}  // namespace

QRect fitIntoArea(const QRect& frame, const QRect& area)
{
    const QSize size = frame.size().boundedTo(area.size());
    const int x = std::clamp(frame.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(frame.y(), area.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(x, y), size);
}

QFuture<void> initWindow(QWidget& window, const PreferenceStore& prefs)
{
    const QSize size(extent(prefs.windowWidth(), 800), extent(prefs.windowHeight(), 600));
    // The title bar and its buttons are the application's own views.
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window.setWindowFlag(Qt::Tool, false);  // a tool window has no taskbar entry
    window.setWindowState(Qt::WindowNoState);  // not full screen, maximised or minimised
    window.resize(size);
    restoreWindowPosition(window, prefs);
    appLogger().debug(QStringLiteral("window initialized"));
    return QtFuture::makeReadyFuture();
}

void restoreWindowPosition(QWidget& window, const PreferenceStore& prefs)
{
    const auto x = pixels(prefs.windowX());
    const auto y = pixels(prefs.windowY());
    if (x && y) {
        const QRect stored(QPoint(*x, *y), window.size());
        // A place stored on a screen that is gone would leave the window out of reach;
        // one hanging over the screen's edge (or a screen now smaller, or scaled up)
        // would hide the title bar and its buttons.
        if (const QScreen* screen = screenShowingMostOf(stored)) {
            window.setGeometry(fitIntoArea(stored, screen->availableGeometry()));
            return;
        }
    }
    centerWindow(window);
}

void centerWindow(QWidget& window)
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window.size().boundedTo(area.size());
    window.setGeometry(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                       size.width(), size.height());
}

}  // namespace kaliro::frame
