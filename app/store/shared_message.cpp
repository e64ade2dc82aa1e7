/*
 * Gives access to a held message, parsing stored bytes on demand. Both ways first look for a
 * published message, which a built one has from the start; otherwise message() parses and
 * publishes, while peek() parses into the scratch arena and publishes nothing.
 */
#include "app/store/shared_message.h"

namespace kaliro::store {
namespace {

// Bytes that were found to parse when they were read; should they not, the message
// stays empty rather than half filled.
void parseStored(QByteArrayView stored, google::protobuf::MessageLite& message)
{
    if (!message.ParseFromArray(stored.data(), int(stored.size())))
        message.Clear();
}

}  // namespace

const google::protobuf::MessageLite& HeldMessage::message(const google::protobuf::MessageLite& prototype) const
{
    if (const google::protobuf::MessageLite* parsed = m_parsed.load(std::memory_order_acquire))
        return *parsed;
    std::unique_ptr<google::protobuf::MessageLite> parsed(prototype.New());
    parseStored(m_stored, *parsed);
    google::protobuf::MessageLite* published = nullptr;
    // On success release() passes ownership to m_parsed, which the destructor deletes. On failure
    // `published` receives the winner's pointer, and the unique_ptr frees this thread's parse.
    if (m_parsed.compare_exchange_strong(published, parsed.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *parsed.release();
    return *published;
}

const google::protobuf::MessageLite& HeldMessage::peek(const google::protobuf::MessageLite& prototype,
                                                      ScratchArena& scratch) const
{
    if (const google::protobuf::MessageLite* parsed = m_parsed.load(std::memory_order_acquire))
        return *parsed;
    // The arena owns this message, so it must be neither deleted nor published.
    google::protobuf::MessageLite* parsed = scratch.make(prototype);
    parseStored(m_stored, *parsed);
    return *parsed;
}

}  // namespace kaliro::store
