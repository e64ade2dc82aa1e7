/*
 * Lays out a label that takes the spare width, a switch at its right and, if there is text for it,
 * a note below. The switch holds the state, and the widget only forwards its clicks to the
 * caller's function.
 */
#include "app/frame/settings/advanced/views/toggle_setting.h"

#include "app/base/views/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::frame {

ToggleSetting::ToggleSetting(const QString& label, const QString& note, bool checked, std::function<void(bool)> toggled,
                             QWidget* parent)
    : QWidget(parent), m_switch(new ToggleSwitch(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* title = new QLabel(label, this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    row->addWidget(title, 1);
    m_switch->setAccessibleName(label);
    m_switch->setChecked(checked);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    layout->addLayout(row);
    // Without a note no label is added, so the row has no empty line or 10 px gap below it.
    if (!note.isEmpty()) {
        auto* text = new QLabel(note, this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setProperty("textStyle", QStringLiteral("secondary"));
        layout->addWidget(text);
    }
    // Connected after setChecked(), so the starting value is not reported as a toggle.
    connect(m_switch, &ToggleSwitch::clicked, this, std::move(toggled));
}

}  // namespace kaliro::frame
