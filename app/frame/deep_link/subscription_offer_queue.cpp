/*
 * Puts offers to the user through the given confirm function, one after another. confirm() queues
 * an offer with a promise for its answer, askNext() takes the front one and asks, and the end of
 * that question answers the promise and calls askNext() again. m_asking is true from the question
 * to its answer and is what keeps a second one from opening.
 */
#include "app/frame/deep_link/subscription_offer_queue.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"

namespace kaliro::frame {

SubscriptionOfferQueue::SubscriptionOfferQueue(Confirm confirm, QObject* parent)
    : QObject(parent), m_confirm(std::move(confirm))
{
}

SubscriptionOfferQueue::~SubscriptionOfferQueue()
{
    for (Waiting& waiting : m_waiting) {
        waiting.answer->addResult(false);
        waiting.answer->finish();
    }
}

QFuture<bool> SubscriptionOfferQueue::confirm(const SubscriptionOffer& offer)
{
    // The offer being asked about has already left m_waiting, so one open and four waiting are
    // held and the sixth is dropped.
    if (m_waiting.size() >= kMaxWaiting) {
        appLogger().warning(QStringLiteral("Deep link dropped: a subscription confirmation is open and %1 more wait").arg(kMaxWaiting));
        return QtFuture::makeReadyFuture(false);
    }
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    m_waiting.push_back({offer, answer});
    askNext();
    return answer->future();
}

void SubscriptionOfferQueue::askNext()
{
    if (m_asking || m_waiting.empty())
        return;
    Waiting next = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_asking = true;
    QFuture<bool> asked;
    try {
        asked = m_confirm(next.offer);
    } catch (...) {
        // A confirm function that throws is treated as a failed answer, so the queue moves on
        // instead of staying in the asking state.
        asked = failedFuture<bool>(std::current_exception());
    }
    whenFinished(asked, this, [this, answer = next.answer](Outcome<bool> agreed) {
        answer->addResult(agreed.ok() && agreed.value.value_or(false));
        answer->finish();
        // Cleared before askNext(), which would otherwise return at once and leave the rest
        // waiting.
        m_asking = false;
        askNext();
    });
}

}  // namespace kaliro::frame
