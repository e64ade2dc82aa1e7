#pragma once

#include "app/base/futures.h"
#include "app/logs/log_rule_actions.h"
#include "app/logs/log_source.h"

#include <QFuture>

namespace kaliro::logs::testing {

// A log whose state its owner sets, for pictures and measurements: events change
// nothing, every tag is its own name, and the node row shows the handler name.
class PreparedLog final : public LogSource {
public:
    void add(LogEvent) override {}
    const LogState& state() const override { return m_state; }
    const ReplayStream<LogState>& stream() const override { return m_stream; }
    QFuture<QString> getHandlerName(const QString& tag) override { return QtFuture::makeReadyFuture(tag); }
    std::optional<QString> knownHandlerName(const QString& tag) override { return tag; }
    QFuture<QString> nodeText(const QString& outboundTag, const std::optional<QString>& handlerName) override
    {
        return QtFuture::makeReadyFuture(handlerName.value_or(outboundTag));
    }
    void set(LogState state)
    {
        m_state = std::move(state);
        m_stream.publish(m_state);
    }

private:
    LogState m_state;
    ReplayStream<LogState> m_stream;
};

// Stores nothing and tells nobody: every add succeeds.
class IdleRuleStore final : public LogRuleStore {
public:
    QFuture<void> insertApp(const QString&, const zuel::AppId&) override { return doneFuture(); }
    QFuture<void> insertDomain(const QString&, const zuel::common::geo::Domain&) override { return doneFuture(); }
    QFuture<void> insertCidr(const QString&, const zuel::common::geo::CIDR&) override { return doneFuture(); }
    void tellCoreDomain(const QString&, const zuel::common::geo::Domain&) override {}
};

}  // namespace kaliro::logs::testing
