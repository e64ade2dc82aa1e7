/*
 * Keeps a list of functions that each write one text, and runs them again in the order they were
 * added.
 */
#include "app/frame/settings/views/localized_texts.h"

#include "app/base/localization.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace kaliro::frame {

// As a child of the view, it is deleted along with it.
LocalizedTexts::LocalizedTexts(QWidget* view) : QObject(view) {}

void LocalizedTexts::add(std::function<void()> apply)
{
    // Must run before the move, which leaves `apply` unusable.
    apply();
    m_texts.push_back(std::move(apply));
}

void LocalizedTexts::set(QLabel* label, const QString& english, const QString& chinese)
{
    // The QPointer turns null when the label is deleted, and the entry then does nothing.
    add([label = QPointer(label), english, chinese] {
        if (label)
            label->setText(tr2(english, chinese));
    });
}

void LocalizedTexts::set(QAbstractButton* button, const QString& english, const QString& chinese)
{
    add([button = QPointer(button), english, chinese] {
        if (button)
            button->setText(tr2(english, chinese));
    });
}

bool LocalizedTexts::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        for (const auto& apply : m_texts)
            apply();
    return QObject::event(event);
}

}  // namespace kaliro::frame
