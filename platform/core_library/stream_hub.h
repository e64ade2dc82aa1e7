#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kaliro::devcore {

// Fans out scripted records to every open server stream of one method. A stream
// stays open until its client cancels or the hub closes (the core stops).
template <typename Message>
class StreamHub {
public:
    // Delivers a record to every open stream; returns how many received it.
    int publish(const Message& message)
    {
        std::lock_guard lock(m_mutex);
        for (auto& queue : m_queues)
            queue->push_back(message);
        m_changed.notify_all();
        return static_cast<int>(m_queues.size());
    }

    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

    int openStreams() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_queues.size());
    }

    // Runs one stream on the calling server thread until it ends.
    grpc::Status serve(grpc::ServerContext* context, grpc::ServerWriter<Message>* writer)
    {
        // The stream's headers go at once: a first write that is only buffered would
        // hold them, and every record after, until a write that is not.
        writer->SendInitialMetadata();
        auto queue = std::make_shared<std::deque<Message>>();
        std::unique_lock lock(m_mutex);
        m_queues.push_back(queue);
        while (!m_closed && !context->IsCancelled()) {
            // Cancellation is not signalled to the condition, so look again now and then.
            m_changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return m_closed || !queue->empty(); });
            while (!queue->empty() && !m_closed) {
                Message next = std::move(queue->front());
                queue->pop_front();
                // A record with more behind it is only buffered (such a write returns
                // at once while under gRPC's 64 KiB write buffer); the last one waiting
                // sends them together, in one TLS record and one send instead of one
                // each. The queue only grows meanwhile, so a buffered record always has
                // a later write that sends it, or the stream's end.
                const bool more = !queue->empty();
                lock.unlock();
                const bool written = writer->Write(next, more ? grpc::WriteOptions().set_buffer_hint() : grpc::WriteOptions());
                lock.lock();
                if (!written)
                    return finish(queue, grpc::Status::CANCELLED);
            }
        }
        return finish(queue, grpc::Status::OK);
    }

private:
    grpc::Status finish(const std::shared_ptr<std::deque<Message>>& queue, grpc::Status status)
    {
        std::erase(m_queues, queue);
        return status;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<std::deque<Message>>> m_queues;
    bool m_closed = false;
};

}  // namespace kaliro::devcore
