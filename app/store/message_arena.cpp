/*
 * Creates the arena on demand and parses the collected messages in one pass, turning each failure
 * into an error text that names its place.
 */
#include "app/store/message_arena.h"

#include "app/store/column_kinds.h"
#include "app/store/row_reader.h"
#include "app/store/store_error.h"

namespace kaliro::store {

google::protobuf::Arena* MessageArena::arena()
{
    if (!m_arena)
        m_arena = std::make_shared<google::protobuf::Arena>();
    return m_arena.get();
}

std::vector<MessageArena::Unreadable> MessageArena::parseEach()
{
    // Taking both lists out first leaves the object empty for further messages, even if parsing
    // throws; the arena itself stays and is shared with them.
    const std::vector<Pending> pending = std::exchange(m_pending, {});
    const QByteArray bytes = std::exchange(m_bytes, {});
    std::vector<Unreadable> unreadable;
    for (const Pending& p : pending) {
        if (!p.message->ParseFromArray(bytes.constData() + p.offset, int(p.size)))
            unreadable.push_back({p.row, p.site, rowReadErrorText(p.site, invalidMessageError(*p.message).reason)});
    }
    return unreadable;
}

void MessageArena::parseAll()
{
    const std::vector<Unreadable> unreadable = parseEach();
    if (!unreadable.empty())
        throw StoreError(unreadable.front().error);
}

}  // namespace kaliro::store
