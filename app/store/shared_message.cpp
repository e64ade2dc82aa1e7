#include "app/store/shared_message.h"

namespace kaliro::store {

const google::protobuf::MessageLite& HeldMessage::message(const google::protobuf::MessageLite& prototype) const
{
    if (const google::protobuf::MessageLite* parsed = m_parsed.load(std::memory_order_acquire))
        return *parsed;
    std::unique_ptr<google::protobuf::MessageLite> parsed(prototype.New());
    // Bytes that were found to parse when they were read; should they not, the
    // message stays empty rather than half filled.
    if (!parsed->ParseFromArray(m_stored.data(), int(m_stored.size())))
        parsed->Clear();
    google::protobuf::MessageLite* published = nullptr;
    if (m_parsed.compare_exchange_strong(published, parsed.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *parsed.release();
    return *published;
}

}  // namespace kaliro::store
