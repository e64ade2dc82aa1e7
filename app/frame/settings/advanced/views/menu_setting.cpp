/*
 * Fills a drop-down menu whose items carry their stored number as item data, so callers deal in
 * numbers and never in positions.
 */
#include "app/frame/settings/advanced/views/menu_setting.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace kaliro::frame {

MenuSetting::MenuSetting(const QString& label, const std::vector<Entry>& entries, int current, std::function<void(int)> chosen,
                         QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_menu(new QComboBox(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    auto* title = new QLabel(label, this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    m_column->addWidget(title);
    for (const auto& [text, value] : entries)
        m_menu->addItem(text, value);
    // findData gives -1 for a number without an entry, and max turns that into 0: with entries 10
    // and 20 and current 30, the first is shown, but nothing is reported until the user chooses.
    m_menu->setCurrentIndex(std::max(0, m_menu->findData(current)));
    m_menu->setAccessibleName(label);
    m_menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_column->addWidget(m_menu, 0, Qt::AlignLeft);
    connect(m_menu, &QComboBox::activated, this, [this, chosen = std::move(chosen)](int index) {
        chosen(m_menu->itemData(index).toInt());
    });
}

}  // namespace kaliro::frame
