#pragma once

#include "app/core_control/api_client/grpc_error.h"
#include "app/core_control/api_client/stream_handlers.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/support/client_callback.h>

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kaliro::core_control {

// gRPC runs the callbacks of every channel on one shared completion queue that it
// shuts down when the last channel using it goes away; re-creating it while the old
// one winds down double-frees inside gRPC 1.51. This keeps it for the process; it
// runs before the first channel is made (createCoreChannel calls it), so before any
// channel can go.
void keepCallbackQueueAlive();

// Runs one unary call of a generated stub's callback interface and gives its reply
// as a future: `start(context, request, response, done)` issues the call. The
// future finishes on a gRPC thread; continue it on a context object. A failed call
// fails the future with GrpcError.
template <typename Response, typename Request, typename Start>
QFuture<Response> unaryCall(Request request, Start start)
{
    struct Call {
        grpc::ClientContext context;
        Request request;
        Response response;
        QPromise<Response> promise;
    };
    auto call = std::make_shared<Call>();
    call->request = std::move(request);
    QFuture<Response> future = call->promise.future();
    call->promise.start();
    start(&call->context, &call->request, &call->response, [call](grpc::Status status) {
        if (status.ok())
            call->promise.addResult(std::move(call->response));
        else
            call->promise.setException(std::make_exception_ptr(GrpcError(status)));
        call->promise.finish();
    });
    return future;
}

// A server stream of one call. Its records, its end and its failure are delivered
// queued on the thread of the context object given to open(), in order; nothing is
// delivered after cancel() or once the context object is gone. Records that arrive
// while the context's thread is busy wait together for one queued delivery, so a
// stream of tens of thousands a second does not post an event for each.
template <typename Response>
class ServerStream {
public:
    using Handlers = StreamHandlers<Response>;

    ServerStream(QObject* context, Handlers handlers) : m_shared(std::make_shared<Shared>())
    {
        m_shared->context = context;
        m_shared->handlers = std::move(handlers);
    }
    ~ServerStream() { cancel(); }
    ServerStream(const ServerStream&) = delete;
    ServerStream& operator=(const ServerStream&) = delete;

    // Opens the call: `start(context, reactor)` binds the reactor to the stub's
    // method. `request` is kept until the call ends. Does nothing after cancel().
    template <typename Start>
    void open(Start start, std::shared_ptr<const void> request = {})
    {
        if (m_shared->cancelled)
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
    void fail(std::exception_ptr error)
    {
        deliver(m_shared, [error](Handlers& h) {
            if (h.onError)
                h.onError(error);
        });
    }

    void cancel()
    {
        m_shared->cancelled = true;
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->reactor)
            m_shared->reactor->context.TryCancel();
    }

private:
    class Reactor;
    struct Shared {
        QPointer<QObject> context;
        Handlers handlers;
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        Reactor* reactor = nullptr;  // alive until OnDone
        // Records read and not yet delivered; `posted` while a delivery is queued.
        std::mutex inboxMutex;
        std::vector<Response> inbox;
        bool posted = false;
    };

    // Queues a delivery of the inbox unless one is already queued.
    static void receive(const std::shared_ptr<Shared>& shared, Response message)
    {
        {
            std::lock_guard lock(shared->inboxMutex);
            shared->inbox.push_back(std::move(message));
            if (std::exchange(shared->posted, true))
                return;
        }
        deliver(shared, [shared](Handlers& h) {
            std::vector<Response> records;
            {
                std::lock_guard lock(shared->inboxMutex);
                records.swap(shared->inbox);
                shared->posted = false;
            }
            // A handler may cancel the stream or delete the context: the rest is dropped.
            for (const Response& record : records) {
                if (shared->cancelled || !shared->context)
                    return;
                if (h.onMessage)
                    h.onMessage(record);
            }
        });
    }

    static void deliver(const std::shared_ptr<Shared>& shared, std::function<void(Handlers&)> what)
    {
        QObject* context = shared->context.data();
        if (!context || shared->cancelled)
            return;
        QMetaObject::invokeMethod(
            context,
            [shared, what = std::move(what)] {
                if (!shared->cancelled)
                    what(shared->handlers);
            },
            Qt::QueuedConnection);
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
            if (status.ok()) {
                deliver(m_shared, [](Handlers& h) {
                    if (h.onDone)
                        h.onDone();
                });
            } else {
                auto error = std::make_exception_ptr(GrpcError(status));
                deliver(m_shared, [error](Handlers& h) {
                    if (h.onError)
                        h.onError(error);
                });
            }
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
