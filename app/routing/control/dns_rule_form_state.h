#pragma once

#include "app/store/dao/database_managers.h"

#include "zuel/dns.pb.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kaliro::routing {

// The DNS rule form without widgets: a private copy of the rule, its name text, the
// servers offered (the three defaults, then the stored servers once read) and the one
// chosen, the two condition flags and the checks of Save. UI thread.
class DnsRuleFormState : public QObject {
    Q_OBJECT
public:
    // Over a copy of `rule`; none: a new, empty rule. The chosen server is the first
    // default of the rule's server name until the stored servers arrive.
    explicit DnsRuleFormState(const std::optional<zuel::DnsRuleConfig>& rule, QObject* parent = nullptr);

    // Reads the stored servers once and offers them after the defaults; a rule whose
    // server is still unchosen then gets the first offered server of its name.
    void loadServers(const store::DatabaseManagers& managers);

    QString ruleName;
    zuel::DnsRuleConfig& rule() { return m_rule; }
    const zuel::DnsRuleConfig& rule() const { return m_rule; }

    const QList<store::DnsServer>& offeredServers() const { return m_servers; }
    const std::optional<int>& chosenServer() const { return m_chosen; }
    // Chooses the offered server at `position` and clears the server message.
    void chooseServer(int position);

    bool hasTypeCondition() const { return m_typeCondition; }
    bool hasDomainCondition() const { return m_domainCondition; }
    // 0, 1 or 2.
    int enabledConditionCount() const { return int(m_typeCondition) + int(m_domainCondition); }
    // After every change of the query types or the domain condition.
    void updateConditionFlags();

    bool isDomainPanelOpen() const { return m_domainPanelOpen; }
    void toggleDomainPanel();

    const QString& nameError() const { return m_nameError; }
    const QString& serverError() const { return m_serverError; }

    // The name first, then the server: none with the first failing check's message;
    // else the rule with the chosen server's name and the name text.
    std::optional<zuel::DnsRuleConfig> buildRule();

    // After every change the form shows.
    std::function<void()> changed;

private:
    void notify();

    zuel::DnsRuleConfig m_rule;
    QList<store::DnsServer> m_servers;
    std::optional<int> m_chosen;
    bool m_typeCondition = false;
    bool m_domainCondition = false;
    bool m_domainPanelOpen = false;
    QString m_nameError;
    QString m_serverError;
};

// Adds the type when the rule lacks it (at the end, so the types keep the order they
// were chosen in) and removes it when it has it.
void toggleDnsType(zuel::DnsRuleConfig& rule, zuel::DnsType type);

}  // namespace kaliro::routing
