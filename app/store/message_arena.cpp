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

void MessageArena::parseAll()
{
    const std::vector<Pending> pending = std::exchange(m_pending, {});
    const QByteArray bytes = std::exchange(m_bytes, {});
    for (const Pending& p : pending) {
        if (!p.message->ParseFromArray(bytes.constData() + p.offset, int(p.size)))
            throw StoreError(rowReadErrorText(p.site, invalidMessageError(*p.message).reason));
    }
}

}  // namespace kaliro::store
