#include "app/store/stored_messages.h"

#include "app/store/column_kinds.h"
#include "app/store/row_reader.h"
#include "app/store/scratch_arena.h"
#include "app/store/store_error.h"

#include <QThreadPool>
#include <QtConcurrentMap>

#include <algorithm>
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
// Messages checked together; from this many on, a check is shared with the pool.
constexpr std::size_t kCheckChunk = 1024;
constexpr std::size_t kParallelCheckFrom = 4 * kCheckChunk;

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
    // Each message's digest and whether it parses, found apart from the others: a large
    // read (the start-up's first, where no configuration is known yet) shares the parses
    // with the pool's threads, in chunks, and waits for them, taking part itself.
    enum class Found : char { known, parses, unreadable };
    std::vector<size_t> digests(unchecked.size());
    std::vector<Found> found(unchecked.size());
    const ReadableMessages* readable = m_readable;
    const auto checkRange = [&](std::size_t from) {
        ScratchArena scratch;
        const std::size_t to = std::min(unchecked.size(), from + kCheckChunk);
        for (std::size_t i = from; i < to; ++i) {
            const Unchecked& u = unchecked[i];
            const QByteArrayView bytes = u.held->stored();
            digests[i] = digestOf(bytes, *u.prototype);
            if (readable && readable->contains(digests[i]))
                found[i] = Found::known;
            else
                found[i] = scratch.make(*u.prototype)->ParseFromArray(bytes.data(), int(bytes.size())) ? Found::parses
                                                                                                       : Found::unreadable;
        }
    };
    // (No pool is left at the process's exit.)
    QThreadPool* pool = unchecked.size() >= kParallelCheckFrom ? QThreadPool::globalInstance() : nullptr;
    if (!pool) {
        for (std::size_t from = 0; from < unchecked.size(); from += kCheckChunk)
            checkRange(from);
    } else {
        std::vector<std::size_t> chunks;
        for (std::size_t from = 0; from < unchecked.size(); from += kCheckChunk)
            chunks.push_back(from);
        QtConcurrent::blockingMap(pool, chunks, checkRange);
    }
    std::vector<Unreadable> unreadable;
    for (std::size_t i = 0; i < unchecked.size(); ++i) {
        if (found[i] == Found::parses && m_readable)
            m_readable->insert(digests[i]);
        else if (found[i] == Found::unreadable)
            unreadable.push_back({unchecked[i].row, unchecked[i].site,
                                  rowReadErrorText(unchecked[i].site, invalidMessageError(*unchecked[i].prototype).reason)});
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
