/*
 * Refreshes one subscription or all of them: it reads their links, downloads and decodes each
 * body, and stores the results together at the end. A failed download or decode is counted and
 * explained in the response while the others go on. An error from the store itself leaves the
 * function, and the response is lost with it.
 */
#include "platform/core_library/subscription_update.h"

#include "platform/core_library/direct_download.h"
#include "platform/core_library/share_links/link_text.h"
#include "platform/core_library/share_links/share_text_decoder.h"
#include "platform/core_library/subscription_store.h"

namespace kaliro::devcore {

zuel::api::UpdateSubscriptionResponse updateSubscriptions(const std::string& dbPath,
                                                          const zuel::api::UpdateSubscriptionRequest& request,
                                                          const std::function<int64_t()>& nowMs)
{
    SubscriptionStore store(dbPath);
    const std::vector<SubscriptionLink> links =
        store.subscriptions(request.all() ? std::nullopt : std::optional<int64_t>(request.id()));
    // An empty database is no error when all are asked for; the response then just has zero
    // counts.
    if (links.empty() && !request.all())
        throw NoSuchSubscription("there is no subscription " + std::to_string(request.id()));

    zuel::api::UpdateSubscriptionResponse response;
    std::vector<SubscriptionResult> results;
    // Everything is fetched before the transaction starts: the application's store
    // must not wait for downloads.
    for (const SubscriptionLink& subscription : links) {
        // The nodes stay absent until decoding has given at least one, and store leaves the old
        // nodes alone for such a result.
        SubscriptionResult result{subscription.id, std::nullopt};
        std::string reason;
        try {
            zuel::api::DecodeResponse decoded = decodeShareText(fetchBody(subscription.link, kMaxShareTextBytes));
            // A body without nodes counts as a failure, so it cannot wipe the nodes stored
            // earlier.
            if (decoded.handlers().empty()) {
                reason = "the subscription holds no node";
            } else {
                result.nodes.emplace(decoded.handlers().begin(), decoded.handlers().end());
                for (std::string& line : *decoded.mutable_failednodes())
                    response.add_failednodes(std::move(line));
            }
        } catch (const std::exception& e) {
            // This also catches the std::length_error of decodeShareText, so an oversized body
            // fails its own subscription alone.
            reason = e.what();
        }
        if (result.nodes) {
            response.set_success(response.success() + 1);
            response.set_successnodes(response.successnodes() + static_cast<int32_t>(result.nodes->size()));
        } else {
            response.set_fail(response.fail() + 1);
            (*response.mutable_errorreasons())[toUtf8(subscription.name)] = reason;
        }
        results.push_back(std::move(result));
    }
    // The clock is read once, after the last download, so all results carry the same time. Failed
    // ones are stored too, for the time of their attempt.
    store.store(results, nowMs());
    return response;
}

}  // namespace kaliro::devcore
