#pragma once

#include "zuel/handler.pb.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace kaliro::devcore {

struct SubscriptionLink {
    int64_t id = 0;
    std::string name;
    std::string link;
};

// What one refresh of a subscription came to: its new nodes, or none when it failed.
struct SubscriptionResult {
    int64_t id = 0;
    std::optional<std::vector<zuel::OutboundHandlerConfig>> nodes;
};

// The subscriptions of the application's database file, on a connection of the
// core's own (the application's store has another): foreign keys on, so that a
// replaced node takes its group and selector relations with it, and a busy timeout
// for the application's short write transactions. Every value is bound. Throws
// std::runtime_error with SQLite's reason.
class SubscriptionStore {
public:
    explicit SubscriptionStore(const std::string& dbPath);
    ~SubscriptionStore();
    SubscriptionStore(const SubscriptionStore&) = delete;
    SubscriptionStore& operator=(const SubscriptionStore&) = delete;

    // Every subscription (by id), or the one with `id` (none when there is none).
    std::vector<SubscriptionLink> subscriptions(std::optional<int64_t> id);

    // In one transaction: `last_update` = `nowMs` for every result; for one with nodes
    // also `last_success_update` = `nowMs` and its nodes replaced by those, in order.
    void store(const std::vector<SubscriptionResult>& results, int64_t nowMs);

private:
    void execute(const char* sql);

    sqlite3* m_db = nullptr;
};

}  // namespace kaliro::devcore
