#include "app/store/stored_messages.h"

#include "app/store/column_kinds.h"
#include "app/store/row_reader.h"
#include "app/store/scratch_arena.h"
#include "app/store/store_error.h"

#include <cstring>
#include <deque>
#include <string_view>

namespace kaliro::store {
namespace {

// Bytes of a read per buffer; a larger message gets a buffer of its own.
constexpr qsizetype kBufferSize = 64 * 1024;
// The digests kept: about 2 MB. A catalogue larger than that is checked anew at
// each read, which only costs the time this saves.
constexpr qsizetype kReadableLimit = 1 << 18;

size_t digestOf(QByteArrayView bytes, const google::protobuf::MessageLite& prototype)
{
    return qHash(bytes, QHashSeed::globalSeed() ^ reinterpret_cast<quintptr>(&prototype));
}

}  // namespace

void ReadableMessages::insert(size_t digest)
{
    if (m_digests.size() >= kReadableLimit)
        m_digests.clear();
    m_digests.insert(digest);
}

class StoredMessages::Buffers {
public:
    HeldMessage& hold(QByteArrayView bytes) { return m_held.emplace_back(copy(bytes)); }

private:
    QByteArrayView copy(QByteArrayView bytes)
    {
        const qsizetype size = bytes.size();
        char* target = nullptr;
        if (size > kBufferSize / 4) {
            target = m_buffers.emplace_back(std::make_unique_for_overwrite<char[]>(std::size_t(size))).get();
        } else {
            if (size > m_left) {
                m_next = m_buffers.emplace_back(std::make_unique_for_overwrite<char[]>(std::size_t(kBufferSize))).get();
                m_left = kBufferSize;
            }
            target = m_next;
            m_next += size;
            m_left -= size;
        }
        if (size > 0)
            std::memcpy(target, bytes.data(), std::size_t(size));
        return QByteArrayView(target, size);
    }

    std::vector<std::unique_ptr<char[]>> m_buffers;
    char* m_next = nullptr;
    qsizetype m_left = 0;
    std::deque<HeldMessage> m_held;  // never moved: rows point at them
};

QString StoredMessages::text(int column, const char* data, int size)
{
    if (size > kSharedTextMax || column < 0)
        return QString::fromUtf8(data, size);
    if (std::size_t(column) >= m_lastTexts.size())
        m_lastTexts.resize(std::size_t(column) + 1);
    LastText& last = m_lastTexts[std::size_t(column)];
    if (last.text.isNull() || std::string_view(data, std::size_t(size)) != last.bytes) {
        last.bytes.assign(data, std::size_t(size));
        last.text = QString::fromUtf8(data, size);
    }
    return last.text;
}

std::shared_ptr<HeldMessage> StoredMessages::hold(QByteArrayView bytes, const google::protobuf::MessageLite& prototype,
                                                  const ReadSite& site)
{
    if (!m_buffers)
        m_buffers = std::make_shared<Buffers>();
    HeldMessage& held = m_buffers->hold(bytes);
    m_unchecked.push_back(Unchecked{&held, &prototype, m_row, site});
    return std::shared_ptr<HeldMessage>(m_buffers, &held);
}

std::vector<StoredMessages::Unreadable> StoredMessages::checkEach()
{
    const std::vector<Unchecked> unchecked = std::exchange(m_unchecked, {});
    std::vector<Unreadable> unreadable;
    ScratchArena scratch;
    for (const Unchecked& u : unchecked) {
        const QByteArrayView bytes = u.held->stored();
        const size_t digest = digestOf(bytes, *u.prototype);
        if (m_readable && m_readable->contains(digest))
            continue;
        google::protobuf::MessageLite* message = scratch.make(*u.prototype);
        if (message->ParseFromArray(bytes.data(), int(bytes.size()))) {
            if (m_readable)
                m_readable->insert(digest);
        } else {
            unreadable.push_back({u.row, u.site, rowReadErrorText(u.site, invalidMessageError(*message).reason)});
        }
    }
    return unreadable;
}

void StoredMessages::checkAll()
{
    const std::vector<Unreadable> unreadable = checkEach();
    if (!unreadable.empty())
        throw StoreError(unreadable.front().error);
}

}  // namespace kaliro::store
