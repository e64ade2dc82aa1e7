/*
 * Filters the application's events and turns a plain Enter on a focused, enabled button into an
 * animated click. A handled key is consumed; everything else passes on unchanged.
 */
#include "app/base/views/enter_activates_buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace kaliro {

namespace {

// The filter class has no Q_OBJECT, so findChild tells it apart by this name.
constexpr auto kFilterObjectName = "enterActivatesButtons";

class EnterActivatesButtons final : public QObject {
public:
    explicit EnterActivatesButtons(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(kFilterObjectName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is let through; Ctrl+Enter is not
        // handled here.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled())
            return false;
        // Such a push button already clicks itself on Enter.
        if (const auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
            return false;
        button->animateClick();
        return true;
    }
};

}  // namespace

void installEnterActivatesButtons(QApplication& app)
{
    if (app.findChild<EnterActivatesButtons*>(QLatin1String(kFilterObjectName), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new EnterActivatesButtons(&app));
}

}  // namespace kaliro
