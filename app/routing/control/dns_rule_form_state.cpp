/*
 * Backs a form that edits one DNS rule: it holds a private copy of the rule and hands back a
 * finished rule only when the name and server checks pass. The chosen server is an index into the
 * offered list, so the defaults must stay in front of the stored servers. Query types and domains
 * are edited through rule(), after which updateConditionFlags() has to run, as nothing else
 * recomputes the two flags after construction. Changes reach the form through the changed
 * callback.
 */
#include "app/routing/control/dns_rule_form_state.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/routing/control/dns_server_form_state.h"

#include <algorithm>

namespace kaliro::routing {

DnsRuleFormState::DnsRuleFormState(const std::optional<zuel::DnsRuleConfig>& rule, QObject* parent)
    : QObject(parent), m_servers(defaultDnsServers())
{
    if (rule) {
        m_rule = *rule;
        ruleName = QString::fromStdString(rule->rulename());
        const QString wanted = QString::fromStdString(rule->dnsservername());
        // The loop ends at the first equal name. With no match m_chosen stays empty, which lets
        // loadServers() try again with the stored servers.
        for (int i = 0; i < m_servers.size() && !m_chosen; ++i)
            if (m_servers[i].name == wanted)
                m_chosen = i;
    }
    updateConditionFlags();
}

void DnsRuleFormState::loadServers(const store::DatabaseManagers& managers)
{
    whenFinished(managers.dnsServers().getAll(), this, [this](Outcome<QList<store::DnsServer>> outcome) {
        // Without the stored servers the defaults stay on offer.
        if (!outcome.ok())
            return;
        // Rebuilding from the defaults keeps their indexes: a choice of 1 made before the read
        // still means the same server afterwards.
        m_servers = defaultDnsServers();
        m_servers.append(*outcome.value);
        // A server picked while the read was running wins over the rule's old server name.
        if (!m_chosen) {
            const QString wanted = QString::fromStdString(m_rule.dnsservername());
            for (int i = 0; i < m_servers.size() && !m_chosen; ++i)
                if (m_servers[i].name == wanted)
                    m_chosen = i;
        }
        notify();
    });
}

void DnsRuleFormState::chooseServer(int position)
{
    if (position < 0 || position >= m_servers.size())
        return;
    m_chosen = position;
    m_serverError.clear();
    notify();
}

void DnsRuleFormState::updateConditionFlags()
{
    m_typeCondition = m_rule.includedtypes_size() > 0;
    m_domainCondition = m_rule.domains_size() > 0 || m_rule.domaintags_size() > 0;
    notify();
}

void DnsRuleFormState::toggleDomainPanel()
{
    m_domainPanelOpen = !m_domainPanelOpen;
    notify();
}

std::optional<zuel::DnsRuleConfig> DnsRuleFormState::buildRule()
{
    m_nameError.clear();
    m_serverError.clear();
    if (ruleName.isEmpty()) {
        m_nameError = tr2(QStringLiteral("Please enter rule name"), QStringLiteral("请输入规则名称"));
        notify();
        return std::nullopt;
    }
    if (!m_chosen) {
        m_serverError = tr2(QStringLiteral("Select at least one dns server"), QStringLiteral("请选择一个DNS服务器"));
        notify();
        return std::nullopt;
    }
    // Both checks have passed here, so a refused save leaves the names in m_rule untouched.
    m_rule.set_dnsservername(m_servers[*m_chosen].name.toStdString());
    m_rule.set_rulename(ruleName.toStdString());
    notify();
    return m_rule;
}

void DnsRuleFormState::notify()
{
    if (changed)
        changed();
}

void toggleDnsType(zuel::DnsRuleConfig& rule, zuel::DnsType type)
{
    auto* types = rule.mutable_includedtypes();
    const auto at = std::find(types->begin(), types->end(), type);
    if (at == types->end())
        types->Add(type);
    else
        types->erase(at);
}

}  // namespace kaliro::routing
