#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <google/protobuf/arena.h>
#include <google/protobuf/message_lite.h>

#include <memory>
#include <optional>
#include <vector>

namespace kaliro::store {

struct TableDef;

// Where a value was read: what the read's error names when the value cannot be read.
struct ReadSite {
    const TableDef* table;
    int column;
    std::optional<qint64> rowid;
};

// The arena that the messages of one read are parsed into, created at the first.
// Each message parsed here keeps the whole arena alive, so the configurations of ten
// thousand nodes cost a few hundred block allocations instead of ten small ones each,
// and so does their release, often on another thread than the read's.
//
// The read hands over each message's bytes as it steps through its rows and parses
// them all in one pass at its end (parseAll): the parser then runs with its code and
// tables in cache rather than taking turns with SQLite's row by row, which takes
// about a tenth off a read of ten thousand nodes. A message whose bytes do not parse
// still fails the whole read, naming its row.
class MessageArena {
public:
    // A message of type M, filled with a copy of `bytes` by parseAll().
    template <typename M>
    std::shared_ptr<M> deferParse(QByteArrayView bytes, const ReadSite& site)
    {
        M* message = google::protobuf::Arena::CreateMessage<M>(arena());
        m_pending.push_back(Pending{message, m_bytes.size(), bytes.size(), m_row, site});
        m_bytes.append(bytes);
        return std::shared_ptr<M>(m_arena, message);
    }

    // The messages handed over from here on belong to result row `row` (a read that
    // drops the rows it cannot read tells them apart by this).
    void startRow(qsizetype row) { m_row = row; }

    // A message whose bytes did not parse: its result row and the read's error text.
    struct Unreadable {
        qsizetype row;
        ReadSite site;
        QString error;
    };
    // Parses every message handed over so far; the ones whose bytes do not parse, in
    // read order.
    std::vector<Unreadable> parseEach();
    // The same, throwing StoreError for the first one that does not parse.
    void parseAll();

private:
    struct Pending {
        google::protobuf::MessageLite* message;
        qsizetype offset;  // into m_bytes
        qsizetype size;
        qsizetype row;
        ReadSite site;
    };
    google::protobuf::Arena* arena();

    std::shared_ptr<google::protobuf::Arena> m_arena;
    QByteArray m_bytes;  // every pending message's bytes, one after the other
    std::vector<Pending> m_pending;
    qsizetype m_row = 0;
};

}  // namespace kaliro::store
