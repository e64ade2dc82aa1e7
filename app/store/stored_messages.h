#pragma once

#include "app/store/shared_message.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <google/protobuf/message_lite.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kaliro::store {

struct TableDef;

// Where a value was read: what the read's error names when the value cannot be read.
struct ReadSite {
    const TableDef* table;
    int column;
    std::optional<qint64> rowid;
};

// Digests of the stored messages that were found to parse, by type and bytes. The node
// list reads every node again after each change; only the configurations it has not
// met before are parsed to check them. Kept by the connection, so for the process.
class ReadableMessages {
public:
    bool contains(size_t digest) const { return m_digests.contains(digest); }
    void insert(size_t digest);

private:
    QSet<size_t> m_digests;
};

// The messages of one read, kept as the bytes it found: copied one after the other
// into a few large buffers, each held by a HeldMessage that its row's SharedMessage
// points to, so ten thousand nodes cost a few hundred allocations, not one or more
// each, and so does their release (often on another thread than the read's). The
// buffers live as long as any of the read's rows; a message parsed later lives with
// them.
//
// A message whose bytes do not parse still fails the whole read, naming its row: once
// the last row is read, check() parses each message's bytes that `readable` has not
// seen parse before, into scratch arenas that are reused (a large read's on the pool's
// threads as well as its own).
class StoredMessages {
public:
    explicit StoredMessages(ReadableMessages* readable = nullptr) : m_readable(readable) {}

    // A message of type M held as a copy of `bytes`.
    template <typename M>
    SharedMessage<M> keep(QByteArrayView bytes, const ReadSite& site)
    {
        return SharedMessage<M>(hold(bytes, M::default_instance(), site));
    }

    // The text of the read's column `column` from its UTF-8 bytes: the string made for
    // the row before when the bytes are the same. The entries of a set all name it, the
    // nodes of a group theirs; a string made per row cost the read more than the rest
    // of the row. Rows share one string as copies of one value do.
    QString text(int column, const char* data, int size);

    // The messages handed over from here on belong to result row `row` (a read that
    // drops the rows it cannot read tells them apart by this).
    void startRow(qsizetype row) { m_row = row; }

    // A message whose bytes did not parse: its result row and the read's error text.
    struct Unreadable {
        qsizetype row;
        ReadSite site;
        QString error;
    };
    // Checks every message handed over so far; the ones whose bytes do not parse, in
    // read order.
    std::vector<Unreadable> checkEach();
    // The same, throwing StoreError for the first one that does not parse.
    void checkAll();

private:
    class Buffers;
    struct Unchecked {
        const HeldMessage* held;
        const google::protobuf::MessageLite* prototype;
        qsizetype row;
        ReadSite site;
    };
    std::shared_ptr<HeldMessage> hold(QByteArrayView bytes, const google::protobuf::MessageLite& prototype, const ReadSite& site);

    struct LastText {
        std::string bytes;
        QString text;
    };
    // Texts longer than this are made per row: comparing and keeping them would cost
    // what sharing saves.
    static constexpr int kSharedTextMax = 256;

    std::vector<LastText> m_lastTexts;  // by column
    ReadableMessages* m_readable;
    std::shared_ptr<Buffers> m_buffers;
    std::vector<Unchecked> m_unchecked;
    qsizetype m_row = 0;
};

}  // namespace kaliro::store
