/*
 * Makes the badge that shows which DNS server a rule uses.
 */
#include "app/routing/views/modes/dns_server_badge.h"

#include <QLabel>

namespace kaliro::routing {

QLabel* dnsServerBadge(const zuel::DnsRuleConfig& rule, QWidget* parent)
{
    auto* badge = new QLabel(QString::fromStdString(rule.dnsservername()), parent);
    badge->setTextFormat(Qt::PlainText);
    badge->setObjectName(QStringLiteral("dnsServerBadge"));
    // The object name in the selector keeps border and padding to this badge.
    badge->setStyleSheet(QStringLiteral("QLabel#dnsServerBadge { border: 1px solid palette(mid); border-radius: 5px;"
                                        " padding: 1px 6px; font-size: 8.5pt; }"));
    // Maximum stops a layout from stretching the badge beyond its text.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

}  // namespace kaliro::routing
