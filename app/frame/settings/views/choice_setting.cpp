#include "app/frame/settings/views/choice_setting.h"

#include "app/base/localization.h"
#include "app/frame/settings/views/localized_texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace kaliro::frame {

ChoiceSetting::ChoiceSetting(const std::pair<QString, QString>& label, std::vector<std::pair<QString, QString>> entries,
    QWidget* parent)
    : QWidget(parent), m_menu(new QComboBox(this)), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    auto* title = new QLabel(this);
    title->setTextFormat(Qt::PlainText);
    // Narrow halves of the wide settings wrap the label rather than clip the row.
    title->setWordWrap(true);
    m_row->addWidget(title);
    m_row->addSpacing(10);
    m_menu->setObjectName(QStringLiteral("choiceMenu"));
    m_menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The menu keeps its own width whether or not a note follows it.
    m_menu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (std::size_t i = 0; i < entries.size(); ++i)
        m_menu->addItem(QString());
    m_row->addWidget(m_menu);
    auto* texts = new LocalizedTexts(this);
    texts->set(title, label.first, label.second);
    texts->add([menu = m_menu, entries = std::move(entries)] {
        for (std::size_t i = 0; i < entries.size(); ++i)
            menu->setItemText(static_cast<int>(i), tr2(entries[i].first, entries[i].second));
    });
}

}  // namespace kaliro::frame
