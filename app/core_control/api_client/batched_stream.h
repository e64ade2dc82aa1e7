#pragma once

#include "app/base/tick_batch.h"
#include "app/core_control/api_client/stream_handlers.h"

#include <QList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace kaliro::core_control {

// What a batched server stream reports: the messages that arrived since the last
// delivery in one call, then its end.
template <typename Response>
struct BatchedStreamHandlers {
    std::function<void(QList<Response>)> onMessages;
    std::function<void(const std::exception_ptr&)> onError;
    std::function<void()> onDone;
};

// Turns a server stream of thousands of messages a second (the connection log) into
// at most one delivery per tick: give handlers() to the stream. The messages still
// waiting are delivered before the stream's error or end. Keep the batcher as long as
// the stream: handlers of a batcher that is gone do nothing. UI thread.
template <typename Response>
class StreamBatcher {
public:
    StreamBatcher(SingleShotTimer& timer, std::chrono::milliseconds tick, BatchedStreamHandlers<Response> handlers)
        : m_state(std::make_shared<State>(timer, tick, std::move(handlers)))
    {
    }

    StreamHandlers<Response> handlers() const
    {
        std::weak_ptr<State> weak = m_state;
        return {
            .onMessage = [weak](const Response& message) {
                if (auto state = weak.lock())
                    state->batch.add(message);
            },
            .onError = [weak](const std::exception_ptr& error) {
                if (auto state = weak.lock()) {
                    state->batch.flush();
                    if (state->handlers.onError)
                        state->handlers.onError(error);
                }
            },
            .onDone = [weak] {
                if (auto state = weak.lock()) {
                    state->batch.flush();
                    if (state->handlers.onDone)
                        state->handlers.onDone();
                }
            },
        };
    }

private:
    struct State {
        State(SingleShotTimer& timer, std::chrono::milliseconds tick, BatchedStreamHandlers<Response> given)
            : handlers(std::move(given)), batch(timer, tick, [this](QList<Response> messages) {
                  if (handlers.onMessages)
                      handlers.onMessages(std::move(messages));
              })
        {
        }
        BatchedStreamHandlers<Response> handlers;
        TickBatch<Response> batch;
    };

    std::shared_ptr<State> m_state;
};

}  // namespace kaliro::core_control
