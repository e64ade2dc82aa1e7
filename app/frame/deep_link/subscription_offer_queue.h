#pragma once

#include "app/frame/deep_link/deep_link_action.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

namespace kaliro::frame {

// Subscription offers from links, asked about one at a time. Any local program or web
// page can send links in a flood: while one confirmation is open, at most kMaxWaiting
// further offers wait their turn, and any beyond are dropped with a log line, so that
// a flood never opens a second confirmation nor grows without bound.
class SubscriptionOfferQueue : public QObject {
    Q_OBJECT
public:
    using Confirm = std::function<QFuture<bool>(const SubscriptionOffer&)>;
    static constexpr std::size_t kMaxWaiting = 4;

    explicit SubscriptionOfferQueue(Confirm confirm, QObject* parent = nullptr);
    ~SubscriptionOfferQueue() override;

    // The user's answer once the offer's turn came; false at once for a dropped offer,
    // and for an offer still waiting when the queue goes.
    QFuture<bool> confirm(const SubscriptionOffer& offer);

private:
    struct Waiting {
        SubscriptionOffer offer;
        std::shared_ptr<QPromise<bool>> answer;
    };
    void askNext();

    Confirm m_confirm;
    std::deque<Waiting> m_waiting;
    bool m_asking = false;
};

}  // namespace kaliro::frame
