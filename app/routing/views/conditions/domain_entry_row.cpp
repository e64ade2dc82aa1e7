/*
 * Turns a picked type and a typed text into a Domain and passes it to the callback given at
 * construction. The row stores no domains itself, and the callback is called without a check, so
 * it must not be empty.
 */
#include "app/routing/views/conditions/domain_entry_row.h"

#include "app/base/localization.h"
#include "app/routing/rules/condition_labels.h"
#include "app/routing/views/conditions/condition_chips.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kaliro::routing {

DomainEntryRow::DomainEntryRow(std::function<void(const zuel::common::geo::Domain&)> onAdd, QWidget* parent)
    : QWidget(parent), m_type(new QComboBox(this)), m_field(new QLineEdit(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_type->setObjectName(QStringLiteral("domainTypePicker"));
    m_type->setFixedWidth(120);
    m_type->setToolTip(tr2(QStringLiteral("Type"), QStringLiteral("类型")));
    // The enum value travels as item data, so the order of the picker need not follow the enum's
    // numbers. The first item added becomes the current one.
    for (const int type : {zuel::common::geo::Plain, zuel::common::geo::Regex, zuel::common::geo::RootDomain, zuel::common::geo::Full})
        m_type->addItem(domainTypeLabel(type), type);
    m_field->setPlaceholderText(QStringLiteral("域名"));
    row->addWidget(m_type);
    row->addWidget(m_field, 1);
    QToolButton* add = addButton(this);
    add->setObjectName(QStringLiteral("addEntryButton"));
    row->addWidget(add);
    connect(add, &QToolButton::clicked, this, [this, onAdd = std::move(onAdd)] {
        zuel::common::geo::Domain domain;
        domain.set_type(zuel::common::geo::DomainType(m_type->currentData().toInt()));
        domain.set_value(m_field->text().toStdString());
        // The domain already has its own copy of the text, so the field can be emptied before the
        // callback runs.
        m_field->clear();
        onAdd(domain);
    });
}

}  // namespace kaliro::routing
