#pragma once

#include "zuel/api.pb.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace kaliro::devcore {

// An UpdateSubscriptionRequest naming a subscription the database does not have.
class NoSuchSubscription : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Api.UpdateSubscription's work: every subscription (`all`) or the one with `id` is
// fetched directly (the request's handlers are not used: the development core does
// not proxy) and decoded as share text; then, in one transaction on the core's own
// connection to `dbPath`, each one that gave nodes has them replace its old ones.
// A subscription that cannot be fetched, or whose body gives no node, keeps its
// nodes and is reported by name with the reason, which never holds its link. Its
// `last_update` is set all the same, `last_success_update` only on success (both
// `nowMs()`, milliseconds since the epoch). Returns once the transaction is
// committed. Throws NoSuchSubscription, or std::runtime_error when the database
// cannot be read or written.
zuel::api::UpdateSubscriptionResponse updateSubscriptions(const std::string& dbPath,
                                                          const zuel::api::UpdateSubscriptionRequest& request,
                                                          const std::function<int64_t()>& nowMs);

}  // namespace kaliro::devcore
