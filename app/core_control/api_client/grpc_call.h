#pragma once

#include "app/base/futures.h"
#include "app/base/queued_delivery.h"
#include "app/base/single_shot_timer.h"
#include "app/core_control/api_client/grpc_error.h"
#include "app/core_control/api_client/stream_handlers.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/support/client_callback.h>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace kaliro::core_control {

// gRPC runs the callbacks of every channel on one shared completion queue that it
// shuts down when the last channel using it goes away; re-creating it while the old
// one winds down double-frees inside gRPC 1.51. This keeps it for the process; it
// runs before the first channel is made (createCoreChannel calls it), so before any
// channel can go.
void keepCallbackQueueAlive();

// Runs one unary call of a generated stub's callback interface: `start(context,
// request, response, done)` issues the call, and `done(outcome)` gets the reply, or
// a GrpcError, on a gRPC thread. No future is made here: a continuation attached to
// one while a gRPC thread finishes it can run twice in Qt 6.4, so whoever hands the
// reply on settles a future the caller made beforehand.
template <typename Response, typename Request, typename Start, typename Done>
void unaryCall(Request request, Start start, Done done)
{
    struct Call {
        grpc::ClientContext context;
        Request request;
        Response response;
    };
    auto call = std::make_shared<Call>();
    call->request = std::move(request);
    start(&call->context, &call->request, &call->response, [call, done = std::move(done)](grpc::Status status) mutable {
        Outcome<Response> outcome;
        if (status.ok())
            outcome.value = std::move(call->response);
        else
            outcome.error = std::make_exception_ptr(GrpcError(status));
        done(std::move(outcome));
    });
}

// A server stream of one call. Its records, its end and its failure are delivered
// queued on the thread of the context object given to open(), in order; nothing is
// delivered after cancel() or once the context object is gone. Records that arrive
// while the context's thread is busy wait together for one queued delivery, so a
// stream of tens of thousands a second does not post an event for each. A paced
// stream goes further: the first record that finds the inbox empty wakes the thread
// once, to start the tick's timer, and the records that arrive until it fires wait
// without waking it again, to be handed over together (one delivery per frame).
// Records still waiting are handed over before the end or the failure.
template <typename Response>
class ServerStream {
public:
    using Handlers = StreamHandlers<Response>;

    ServerStream(QObject* context, Handlers handlers) : m_shared(std::make_shared<Shared>(context))
    {
        Shared* shared = m_shared.get();  // the handler lives in it
        m_shared->onRecords = [shared, onMessage = std::move(handlers.onMessage)](QList<Response> records) {
            // A handler may cancel the stream or delete the context: the rest is dropped.
            for (const Response& record : records) {
                if (shared->closed())
                    return;
                if (onMessage)
                    onMessage(record);
            }
        };
        m_shared->onError = std::move(handlers.onError);
        m_shared->onDone = std::move(handlers.onDone);
    }
    // A paced stream. It uses `pace.timer` until cancel(), and no longer.
    ServerStream(QObject* context, BatchedStreamHandlers<Response> handlers, StreamPace pace)
        : m_shared(std::make_shared<Shared>(context))
    {
        m_shared->onRecords = std::move(handlers.onMessages);
        m_shared->onError = std::move(handlers.onError);
        m_shared->onDone = std::move(handlers.onDone);
        m_shared->pace = &pace.timer;
        m_shared->every = pace.every;
        pace.timer.setOnTimeout([weak = std::weak_ptr<Shared>(m_shared)] {
            if (auto shared = weak.lock(); shared && shared->delivery.active())
                handOver(*shared);
        });
    }
    ~ServerStream() { cancel(); }
    ServerStream(const ServerStream&) = delete;
    ServerStream& operator=(const ServerStream&) = delete;

    // Opens the call: `start(context, reactor)` binds the reactor to the stub's
    // method. `request` is kept until the call ends. Does nothing after cancel().
    template <typename Start>
    void open(Start start, std::shared_ptr<const void> request = {})
    {
        if (!m_shared->delivery.active())
            return;
        auto* reactor = new Reactor(m_shared);
        reactor->request = std::move(request);
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->reactor = reactor;
        }
        start(&reactor->context, reactor);
        reactor->StartRead(&reactor->message);
        reactor->StartCall();
    }

    // Fails the stream without a call (it could not be opened).
    void fail(std::exception_ptr error) { end(m_shared, error); }

    void cancel()
    {
        m_shared->delivery.cancel();
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->reactor)
            m_shared->reactor->context.TryCancel();
    }

private:
    class Reactor;
    struct Shared {
        explicit Shared(QObject* context) : delivery(context) {}
        // Cancelled, or its context is gone (on the context's thread).
        bool closed() const { return !delivery.active() || !delivery.context(); }
        QueuedDelivery delivery;
        std::function<void(QList<Response>)> onRecords;
        std::function<void(const std::exception_ptr&)> onError;
        std::function<void()> onDone;
        SingleShotTimer* pace = nullptr;  // a paced stream's timer
        std::chrono::milliseconds every{0};
        std::mutex mutex;
        Reactor* reactor = nullptr;  // alive until OnDone
        // Records read and not yet handed over; `posted` from the wake-up that the
        // first of them queued until they are handed over.
        std::mutex inboxMutex;
        QList<Response> inbox;
        bool posted = false;
    };

    // Queues a wake-up of the context's thread unless one is queued or its tick runs.
    static void receive(const std::shared_ptr<Shared>& shared, Response message)
    {
        {
            std::lock_guard lock(shared->inboxMutex);
            shared->inbox.push_back(std::move(message));
            if (std::exchange(shared->posted, true))
                return;
        }
        deliver(shared, [shared] {
            if (shared->pace)
                shared->pace->start(shared->every);
            else
                handOver(*shared);
        });
    }

    // On the context's thread: hands over every record waiting.
    static void handOver(Shared& shared)
    {
        QList<Response> records;
        {
            std::lock_guard lock(shared.inboxMutex);
            records.swap(shared.inbox);
            shared.posted = false;
        }
        if (!records.isEmpty() && shared.onRecords)
            shared.onRecords(std::move(records));
    }

    // The call's end: what still waits first, then the failure (or, without one, the end).
    static void end(const std::shared_ptr<Shared>& shared, std::exception_ptr error)
    {
        deliver(shared, [shared, error] {
            if (shared->pace)
                shared->pace->stop();
            handOver(*shared);
            if (shared->closed())
                return;  // the records' handler closed the stream
            if (error && shared->onError)
                shared->onError(error);
            else if (!error && shared->onDone)
                shared->onDone();
        });
    }

    static void deliver(const std::shared_ptr<Shared>& shared, std::function<void()> what)
    {
        shared->delivery.post([shared, what = std::move(what)] {
            if (shared->delivery.active())
                what();
        });
    }

    class Reactor : public grpc::ClientReadReactor<Response> {
    public:
        explicit Reactor(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        grpc::ClientContext context;
        Response message;
        std::shared_ptr<const void> request;

        void OnReadDone(bool ok) override
        {
            if (!ok)
                return;
            receive(m_shared, std::move(message));
            message.Clear();
            this->StartRead(&message);
        }
        void OnDone(const grpc::Status& status) override
        {
            end(m_shared, status.ok() ? std::exception_ptr() : std::make_exception_ptr(GrpcError(status)));
            {
                std::lock_guard lock(m_shared->mutex);
                m_shared->reactor = nullptr;
            }
            delete this;
        }

    private:
        std::shared_ptr<Shared> m_shared;
    };

    std::shared_ptr<Shared> m_shared;
};

}  // namespace kaliro::core_control
