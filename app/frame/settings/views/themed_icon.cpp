/*
 * Keeps widget icons in step with the palette: each setThemedIcon overload hands a paint function
 * to an IconRepainter, which runs it at once and on later palette changes. The function reads the
 * colour at each run, so it picks up the new palette.
 */
#include "app/frame/settings/views/themed_icon.h"

#include "app/base/views/theme_icons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>

#include <functional>

namespace kaliro::frame {
namespace {

// Paints once, then again on every palette change of the widget it watches.
class IconRepainter final : public QObject {
public:
    // The watched widget is the parent and deletes the repainter, so the raw widget pointer in the
    // paint function stays valid as long as it is used.
    IconRepainter(QWidget* widget, std::function<void()> paint) : QObject(widget), m_paint(std::move(paint))
    {
        widget->installEventFilter(this);
        m_paint();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            m_paint();
        // The event is passed on, not consumed, so the widget still handles its own palette
        // change.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_paint;
};

}  // namespace

void setThemedIcon(QAbstractButton* button, const QString& name, QPalette::ColorRole role, int size)
{
    button->setIconSize(QSize(size, size));
    new IconRepainter(button, [button, name, role, size] {
        button->setIcon(themedIcon(name, button->palette().color(role), size));
    });
}

void setThemedIcon(QLabel* label, const QString& name, QPalette::ColorRole role, int size)
{
    new IconRepainter(label, [label, name, role, size] {
        label->setPixmap(themedIcon(name, label->palette().color(role), size).pixmap(size, size));
    });
}

}  // namespace kaliro::frame
