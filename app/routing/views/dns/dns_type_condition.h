#pragma once

#include "zuel/dns.pb.h"

#include <QPushButton>

#include <functional>

class QMenu;

namespace kaliro::routing {

// The query-type condition of a DNS rule: the "DNS Type" chip, whose icon shows whether
// a type is chosen, and its menu of the types with check boxes. Choosing an entry
// toggles its type in the rule (appended, so the types keep the order they were chosen
// in) and the menu stays open; `onChanged` runs after each change.
class DnsTypeCondition : public QPushButton {
    Q_OBJECT
public:
    DnsTypeCondition(zuel::DnsRuleConfig& rule, std::function<void()> onChanged, QWidget* parent = nullptr);

    QMenu* menu() const { return m_menu; }
    // As choosing the type's entry in the menu.
    void toggle(zuel::DnsType type);
    // Shows the rule's types again.
    void redraw();

private:
    zuel::DnsRuleConfig& m_rule;
    std::function<void()> m_onChanged;
    QMenu* m_menu;
};

}  // namespace kaliro::routing
