/*
 * Raises a flag at the first edit signal from any widget in a form. The constructor walks the
 * existing tree, watch() connects each widget by its kind, and the event filter adds widgets that
 * appear later. The flag is never lowered, so typing a letter and deleting it again still counts
 * as a change.
 */
#include "app/base/views/form_change_watch.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kaliro {

FormChangeWatch::FormChangeWatch(QWidget* form) : QObject(form) { watchTree(form); }

void FormChangeWatch::watchTree(QWidget* root)
{
    watch(root);
    // The search is recursive, so it also finds inner widgets, such as the line edit of an
    // editable combo box.
    for (QWidget* child : root->findChildren<QWidget*>())
        watch(child);
}

void FormChangeWatch::watch(QWidget* widget)
{
    // A widget can be met again when it is polished after the first walk; connecting it twice is
    // avoided here.
    if (m_watched.contains(widget))
        return;
    m_watched.insert(widget);
    // A later widget may get the same address, and a stale entry would leave it unwatched.
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { m_watched.remove(gone); });
    // Children created later are told to their parent when they are polished, fully built.
    widget->installEventFilter(this);
    // Only the signals of user edits: textEdited, not textChanged, where both exist.
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        connect(line, &QLineEdit::textEdited, this, &FormChangeWatch::markChanged);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        connect(plain, &QPlainTextEdit::textChanged, this, &FormChangeWatch::markChanged);
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        connect(rich, &QTextEdit::textChanged, this, &FormChangeWatch::markChanged);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        connect(combo, &QComboBox::activated, this, &FormChangeWatch::markChanged);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        connect(button, &QAbstractButton::clicked, this, &FormChangeWatch::markChanged);
    else if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
        connect(slider, &QAbstractSlider::actionTriggered, this, &FormChangeWatch::markChanged);
}

bool FormChangeWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildPolished) {
        auto* child = static_cast<QChildEvent*>(event)->child();
        // The cast is valid only for widgets. The child's whole subtree is walked, as it may
        // arrive already filled.
        if (child->isWidgetType())
            watchTree(static_cast<QWidget*>(child));
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kaliro
