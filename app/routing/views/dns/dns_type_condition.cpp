/*
 * Lets the user pick the query types of a DNS rule from a checkable menu under a chip button.
 * Triggering an entry leads to toggle, which changes the rule, redraws the checks and icon from it
 * and then notifies the owner. The rule is the one record of what is chosen, and it is held by
 * reference, so it must outlive the widget. Code that changes the rule elsewhere has to call
 * redraw.
 */
#include "app/routing/views/dns/dns_type_condition.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/routing/control/dns_rule_form_state.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace kaliro::routing {
namespace {

// A menu whose check entries toggle without closing it.
class StayOpenMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    // QMenu's own handler would close the menu, so a checkable entry is triggered here and the
    // event goes no further.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QAction* action = actionAt(event->position().toPoint());
        if (action && action->isCheckable()) {
            action->trigger();
            return;
        }
        QMenu::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        QAction* action = activeAction();
        if (action && action->isCheckable() &&
            (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            action->trigger();
            return;
        }
        QMenu::keyPressEvent(event);
    }
};

bool hasType(const zuel::DnsRuleConfig& rule, zuel::DnsType type)
{
    return std::find(rule.includedtypes().begin(), rule.includedtypes().end(), type) != rule.includedtypes().end();
}

}  // namespace

DnsTypeCondition::DnsTypeCondition(zuel::DnsRuleConfig& rule, std::function<void()> onChanged, QWidget* parent)
    : QPushButton(tr2(QStringLiteral("DNS Type"), QStringLiteral("DNS类型")), parent), m_rule(rule), m_onChanged(std::move(onChanged)),
      m_menu(new StayOpenMenu(this))
{
    setObjectName(QStringLiteral("dnsTypeCondition"));
    setProperty("variant", QStringLiteral("chip"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(
        tr2(QStringLiteral("If checked, then this condition is enabled. The condition is true only when the type of a dns query is in the "
                           "selected type."),
            QStringLiteral("被勾选时，该条件启用。只有当一个DNS请求的类型是选中的类型时，条件成立")));
    for (const zuel::DnsType type : {zuel::DnsType_A, zuel::DnsType_AAAA}) {
        QAction* entry = m_menu->addAction(QString::fromStdString(zuel::DnsType_Name(type)));
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, type] { toggle(type); });
    }
    // A press opens the menu, or closes it while it is open.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_menu->isVisible())
            m_menu->hide();
        else
            m_menu->popup(mapToGlobal(QPoint(0, height())));
    });
    redraw();
}

void DnsTypeCondition::toggle(zuel::DnsType type)
{
    // The rule changes first, then the checks and the icon, so onChanged finds them all up to
    // date.
    toggleDnsType(m_rule, type);
    redraw();
    if (m_onChanged)
        m_onChanged();
}

void DnsTypeCondition::redraw()
{
    const QList<QAction*> entries = m_menu->actions();
    // Must keep the order in which the constructor added the entries, since entries[i] is paired
    // with types[i]. A further type has to be added in both places and to the loop's count.
    const zuel::DnsType types[] = {zuel::DnsType_A, zuel::DnsType_AAAA};
    // setChecked does not emit triggered, so this does not lead back into toggle.
    for (int i = 0; i < 2; ++i)
        entries[i]->setChecked(hasType(m_rule, types[i]));
    const bool any = m_rule.includedtypes_size() > 0;
    setIcon(themedIcon(any ? QStringLiteral("routing/dns_type_chosen") : QStringLiteral("routing/dns_type_none"),
                       palette().color(QPalette::Text), 18));
}

}  // namespace kaliro::routing
