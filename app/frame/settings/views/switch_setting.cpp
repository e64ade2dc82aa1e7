/*
 * Builds the switch row: the constructor nests a horizontal row of title and toggle in a column
 * above the note, and hands both texts to one LocalizedTexts. Nothing is stored or connected here;
 * a user of the class reaches the switch through toggle().
 */
#include "app/frame/settings/views/switch_setting.h"

#include "app/base/views/toggle_switch.h"
#include "app/frame/settings/views/localized_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::frame {

SwitchSetting::SwitchSetting(const std::pair<QString, QString>& label, const std::pair<QString, QString>& note,
    int noteGap, QWidget* parent)
    : QWidget(parent), m_toggle(new ToggleSwitch(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("switchLabel"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    // Stretch 1 against the switch's 0 gives the title all spare width, which pushes the switch to
    // the right edge.
    row->addWidget(title, 1);
    m_toggle->setObjectName(QStringLiteral("settingSwitch"));
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    column->addLayout(row);
    // The column's own spacing is 0, so noteGap alone separates row and note.
    column->addSpacing(noteGap);
    auto* noteLabel = new QLabel(this);
    noteLabel->setObjectName(QStringLiteral("switchNote"));
    noteLabel->setTextFormat(Qt::PlainText);
    noteLabel->setWordWrap(true);
    noteLabel->setProperty("textStyle", QStringLiteral("small"));
    column->addWidget(noteLabel);
    auto* texts = new LocalizedTexts(this);
    texts->set(title, label.first, label.second);
    texts->set(noteLabel, note.first, note.second);
}

}  // namespace kaliro::frame
