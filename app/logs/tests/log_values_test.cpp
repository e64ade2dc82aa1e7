/*
 * Checks the value types behind the log view: the fixed-size ring buffer, the identity and derived
 * texts of log entries, the filter, and the rule value made from a destination. Several tests are
 * tables, where rows of input and expected result run through one loop and failure messages print
 * the input. The buffer tests read through contents(), so they depend on the explicit iterator
 * working. The builder functions keep each row down to the fields that matter to it.
 */
#include "app/logs/log_filter.h"
#include "app/logs/log_rule_actions.h"

#include <gtest/gtest.h>

#include <vector>

namespace kaliro::logs {
namespace {

using Buffer = RingBuffer<int, 4>;

// moveNext() comes before the first current(), so the iterator starts ahead of the oldest element
// and an empty buffer gives an empty vector.
std::vector<int> contents(const Buffer& buffer)
{
    std::vector<int> seen;
    for (auto it = buffer.iterator(); it.moveNext();)
        seen.push_back(it.current());
    return seen;
}

// Adds 1 to count in order, so a value tells its age. With room for four, filled(6) has dropped 1
// and 2 and holds 3 to 6.
Buffer filled(int count)
{
    Buffer buffer;
    for (int i = 1; i <= count; ++i)
        buffer.add(i);
    return buffer;
}

TEST(RingBuffer, KeepsTheNewestAcrossWrapAround)
{
    struct Case {
        int added;
        std::vector<int> expected;
    };
    // The counts stand for empty, partly full, exactly full, one past full and past full twice: 9
    // is two fillings of four plus one, which leaves 6 to 9.
    for (const Case& c : std::vector<Case>{{0, {}}, {3, {1, 2, 3}}, {4, {1, 2, 3, 4}}, {5, {2, 3, 4, 5}}, {9, {6, 7, 8, 9}}}) {
        const Buffer buffer = filled(c.added);
        EXPECT_EQ(contents(buffer), c.expected) << c.added << " added";
        EXPECT_EQ(buffer.length(), static_cast<int>(c.expected.size()));
        std::vector<int> ranged;
        // The range-based loop must give the same oldest-first order as the explicit iterator.
        for (int value : buffer)
            ranged.push_back(value);
        EXPECT_EQ(ranged, c.expected);
        // front() and back() of an empty vector are undefined, so the empty row stops before them.
        if (!c.expected.empty()) {
            EXPECT_EQ(buffer.at(0), c.expected.front());
            EXPECT_EQ(buffer.last(), c.expected.back());
        }
    }
}

TEST(RingBuffer, IgnoresReadsAndWritesOutsideItsElements)
{
    Buffer buffer = filled(6);  // wrapped: 3 4 5 6
    // Four elements have the indexes 0 to 3, so 4 is the first one past the end. at() answers
    // nullopt there, and set() must change nothing, which the contents after the loop show.
    for (int index : {-1, 4, 5, 1000}) {
        EXPECT_EQ(buffer.at(index), std::nullopt) << index;
        buffer.set(index, 99);
    }
    EXPECT_EQ(contents(buffer), (std::vector<int>{3, 4, 5, 6}));
    // Indexes count by age even after wrapping: 0 is the oldest element (3) and 3 the newest (6).
    buffer.set(0, 30);
    buffer.set(3, 60);
    EXPECT_EQ(contents(buffer), (std::vector<int>{30, 4, 5, 60}));
}

TEST(RingBuffer, SearchesFromTheNewestAndClears)
{
    Buffer buffer = Buffer::fromItems({1, 2, 1, 3, 2});  // the newest four: 2 1 3 2
    EXPECT_EQ(contents(buffer), (std::vector<int>{2, 1, 3, 2}));
    // The value 2 stands at 0 and at 3, so the answer 3 shows that the search begins at the newest
    // end. A value that is absent gives -1.
    EXPECT_EQ(buffer.lastIndexOf(2), 3);
    EXPECT_EQ(buffer.lastIndexOf(1), 1);
    EXPECT_EQ(buffer.lastIndexOf(7), -1);
    EXPECT_EQ(buffer.lastIndexWhere([](int v) { return v < 2; }), 1);
    buffer.clear();
    EXPECT_EQ(buffer.length(), 0);
    // A cleared buffer must not find its former elements, and the next one added is again the
    // first.
    EXPECT_EQ(buffer.lastIndexOf(2), -1);
    buffer.add(8);
    EXPECT_EQ(contents(buffer), (std::vector<int>{8}));
}

TEST(LogEntry, CopiesKeepTheirNumberAndEqualTheOriginal)
{
    auto original = std::make_shared<const ConnectionLogEntry>();
    auto other = std::make_shared<const ConnectionLogEntry>();
    // The copy constructor carries the identity over, so the copy equals the original even after
    // its error text changes, while a separately built entry with the same fields does not.
    auto copy = std::make_shared<ConnectionLogEntry>(*original);
    copy->error = QStringLiteral("reset");
    EXPECT_EQ(LogEntryRef(original), LogEntryRef(std::shared_ptr<const ConnectionLogEntry>(copy)));
    EXPECT_FALSE(LogEntryRef(original) == LogEntryRef(other));
    LogBuffer buffer;
    buffer.add(original);
    buffer.add(other);
    // The copy itself was never added. It is found at index 0, the original's place, because the
    // search uses entry equality and not the pointer.
    EXPECT_EQ(buffer.lastIndexOf(std::shared_ptr<const ConnectionLogEntry>(copy)), 0);
}

ConnectionLogEntry connection(QString destination, QString sniff = {}, QString ipToDomain = {})
{
    ConnectionLogEntry entry;
    entry.destination = std::move(destination);
    entry.sniffDomain = std::move(sniff);
    entry.ipToDomain = std::move(ipToDomain);
    return entry;
}

TEST(LogEntry, DerivedValues)
{
    // These four lines fix the order of preference: a destination that is a host name wins, then
    // the sniffed domain, then the domain found for the IP, and last the destination as it stands,
    // port included.
    EXPECT_EQ(displayDomain(connection("example.com", "sniffed.org", "ip.org")), "example.com");
    EXPECT_EQ(displayDomain(connection("1.2.3.4:443", "sniffed.org", "ip.org")), "sniffed.org");
    EXPECT_EQ(displayDomain(connection("1.2.3.4:443", "", "ip.org")), "ip.org");
    EXPECT_EQ(displayDomain(connection("1.2.3.4:443")), "1.2.3.4:443");

    RejectLogEntry reject(QDateTime::currentDateTime());
    reject.destination = QStringLiteral("9.9.9.9");
    // A reject entry shows its destination only while its domain is empty.
    EXPECT_EQ(displayDomain(reject), "9.9.9.9");
    reject.domain = QStringLiteral("ads.example");
    EXPECT_EQ(displayDomain(reject), "ads.example");

    struct Abnormal {
        QString error;
        std::optional<qint64> up, down;
        bool expected;
    };
    // Counters that are not set do not make an entry abnormal, but a set counter of 0 or -1 does,
    // even when the other one is positive. An error text is enough by itself, whatever the
    // counters say.
    for (const Abnormal& c : std::vector<Abnormal>{{"", std::nullopt, std::nullopt, false},
                                                   {"", 10, 20, false},
                                                   {"", 0, 20, true},
                                                   {"", 10, 0, true},
                                                   {"", -1, 5, true},
                                                   {"EOF", 10, 20, true}}) {
        ConnectionLogEntry entry;
        entry.error = c.error;
        entry.up = c.up;
        entry.down = c.down;
        // An unset counter is printed as -9, a value that no row uses.
        EXPECT_EQ(isAbnormal(entry), c.expected) << c.error.toStdString() << " " << c.up.value_or(-9) << " " << c.down.value_or(-9);
    }
}

TEST(LogEntry, AppNameFromPath)
{
    // The name is what follows the last slash or backslash, less one ".exe" at the end. The match
    // is case-sensitive, so "Setup.EXE" stays whole, and "my.exeditor.exe" loses only its ending.
    // A path that ends in a separator has no name.
    const std::vector<std::pair<QString, QString>> cases{
        {"", ""},
        {"C:\\Program Files\\App\\browser.exe", "browser"},
        {"/usr/bin/curl", "curl"},
        {"my.exeditor.exe", "my.exeditor"},
        {"C:\\tools\\Setup.EXE", "Setup.EXE"},
        {"plain", "plain"},
        {"C:\\dir/mixed\\last.exe", "last"},
        {"/opt/dir/", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(appNameFromPath(path), name) << path.toStdString();
}

// Returns the base type so that connections, rejects and the status entry fit into one list.
std::shared_ptr<const LogEntry> proxied(QString tag, QString destination, QString error = {})
{
    auto entry = std::make_shared<ConnectionLogEntry>();
    entry->outboundTag = std::move(tag);
    entry->destination = std::move(destination);
    entry->error = std::move(error);
    return entry;
}

TEST(LogFilter, MatchesEachKindByItsFields)
{
    const auto direct = proxied("direct", "direct.example");
    const auto viaNode = proxied("12", "node.example");
    const auto failing = proxied("12", "Fail.example", "timeout");
    auto rejectEntry = std::make_shared<RejectLogEntry>(QDateTime::currentDateTime());
    rejectEntry->destination = QStringLiteral("1.1.1.1");
    rejectEntry->domain = QStringLiteral("ads.example");
    const std::shared_ptr<const LogEntry> reject = rejectEntry;
    auto ipReject = std::make_shared<RejectLogEntry>(QDateTime::currentDateTime());
    ipReject->destination = QStringLiteral("8.8.4.4");
    const std::shared_ptr<const LogEntry> rejectByIp = ipReject;
    const std::shared_ptr<const LogEntry> status =
        std::make_shared<StatusLogEntry>(QDateTime::currentDateTime(), core_control::ZuelStatus::connected);

    // Starts from the default filter and applies one change, so a row that fails points to a
    // single field.
    auto with = [](auto change) {
        LogFilter filter;
        change(filter);
        return filter;
    };
    struct Case {
        const char* name;
        LogFilter filter;
        // direct, viaNode, failing, reject, rejectByIp, status
        std::vector<bool> expected;
    };
    // The tag "direct" counts as direct and "12" as proxied. The status entry matches in none of
    // the rows. With onlyAbnormal both rejects stay beside the failed connection, and a search
    // looks at a reject's domain as well as its IP.
    const std::vector<Case> cases{
        {"default", LogFilter(), {true, true, true, true, true, false}},
        {"direct off", with([](LogFilter& f) { f.showDirect = false; }), {false, true, true, true, true, false}},
        {"proxy off", with([](LogFilter& f) { f.showProxy = false; }), {true, false, false, true, true, false}},
        {"reject off", with([](LogFilter& f) { f.showReject = false; }), {true, true, true, false, false, false}},
        {"abnormal only", with([](LogFilter& f) { f.onlyAbnormal = true; }), {false, false, true, true, true, false}},
        {"search example", with([](LogFilter& f) { f.search = "example"; }), {true, true, true, true, false, false}},
        {"search is case-sensitive", with([](LogFilter& f) { f.search = "fail"; }), {false, false, false, false, false, false}},
        {"search Fail", with([](LogFilter& f) { f.search = "Fail"; }), {false, false, true, false, false, false}},
        {"search a reject's IP", with([](LogFilter& f) { f.search = "8.8.4"; }), {false, false, false, false, true, false}},
    };
    const std::vector<std::shared_ptr<const LogEntry>> entries{direct, viaNode, failing, reject, rejectByIp, status};
    // expected[i] belongs to entries[i] and is read without a bounds check, so a new entry needs a
    // value in each row, at the same position.
    for (const Case& c : cases)
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(c.filter.matches(*entries[i]), c.expected[i]) << c.name << ", entry " << i;
    EXPECT_TRUE(LogFilter().isDefault());
    // Index 3 is the "reject off" row; a row inserted before it changes which filter is checked
    // here.
    EXPECT_FALSE(cases[3].filter.isDefault());
}

TEST(LogRuleActions, AddressValueDropsPortAndBrackets)
{
    // A non-empty domain selects the domain check; otherwise ip and prefix are compared.
    struct Case {
        QString destination;
        QString domain;  // or
        QByteArray ip;
        int prefix;
    };
    // Addresses are expected as raw bytes in network order: 4 with prefix 32, or 16 with prefix
    // 128, as in 15 zero bytes and a 1 for "::1". That row also shows that colons without brackets
    // are not taken for a port.
    const std::vector<Case> cases{
        {"example.com", "example.com", {}, 0},
        {"example.com:443", "example.com", {}, 0},
        {"1.2.3.4", {}, QByteArray("\x01\x02\x03\x04", 4), 32},
        {"1.2.3.4:8080", {}, QByteArray("\x01\x02\x03\x04", 4), 32},
        {"[::1]:443", {}, QByteArray(15, '\0') + QByteArray(1, '\x01'), 128},
        {"[2001:db8::2]", {}, QByteArray("\x20\x01\x0d\xb8", 4) + QByteArray(11, '\0') + QByteArray(1, '\x02'), 128},
        {"::1", {}, QByteArray(15, '\0') + QByteArray(1, '\x01'), 128},
    };
    for (const Case& c : cases) {
        const std::optional<AddressRuleValue> value = addressRuleValue(c.destination);
        // ASSERT ends the test here because the value is dereferenced next; the same holds for the
        // two pointers below.
        ASSERT_TRUE(value) << c.destination.toStdString();
        if (!c.domain.isEmpty()) {
            const auto* domain = std::get_if<zuel::common::geo::Domain>(&*value);
            ASSERT_TRUE(domain) << c.destination.toStdString();
            EXPECT_EQ(domain->value(), c.domain.toStdString());
            EXPECT_EQ(domain->type(), zuel::common::geo::Full);
        } else {
            const auto* cidr = std::get_if<zuel::common::geo::CIDR>(&*value);
            ASSERT_TRUE(cidr) << c.destination.toStdString();
            EXPECT_EQ(QByteArray::fromStdString(cidr->ip()).toHex(), c.ip.toHex()) << c.destination.toStdString();
            EXPECT_EQ(cidr->prefix(), static_cast<quint32>(c.prefix));
        }
    }
    // Each of these gives no value: empty text, spaces, a port that is no number, an unclosed
    // bracket, a label starting with a hyphen, five number groups, and colons that form no IPv6
    // address.
    for (const char* nothing : {"", "not a host", "1.2.3.4:port", "[::1", "-bad-.x", "1.2.3.4.5", "a:b:c"})
        EXPECT_FALSE(addressRuleValue(QString::fromUtf8(nothing))) << nothing;
}

}  // namespace
}  // namespace kaliro::logs
