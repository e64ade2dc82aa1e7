/*
 * Checks how typed lines become networks, how networks become text again, and which rule links are
 * accepted. Typed text goes through cidrLinesError first and, where no error is expected, through
 * parseCidrLines, whose result is compared in the form cidrText gives it. The cidrText tests start
 * from networks built by hand instead, so they can hold address lengths and prefixes that the line
 * check turns down.
 */
#include "app/routing/rules/set_entry_text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using kaliro::routing::cidrLinesError;
using kaliro::routing::cidrText;
using kaliro::routing::isValidClashRuleUrl;
using kaliro::routing::parseCidrLines;

namespace {

zuel::common::geo::CIDR network(const char* address, quint32 prefix)
{
    unsigned char bytes[16];
    const bool v4 = inet_pton(AF_INET, address, bytes) == 1;
    EXPECT_TRUE(v4 || inet_pton(AF_INET6, address, bytes) == 1) << address;
    zuel::common::geo::CIDR cidr;
    cidr.set_ip(bytes, v4 ? 4 : 16);
    cidr.set_prefix(prefix);
    return cidr;
}

// Each network as the lists show it.
QStringList shown(const QList<zuel::common::geo::CIDR>& cidrs)
{
    QStringList texts;
    // A network without text becomes "?", so it shows up as a mismatch in the compared list
    // instead of shortening it.
    for (const auto& cidr : cidrs)
        texts << cidrText(cidr).value_or(QStringLiteral("?"));
    return texts;
}

}  // namespace

// The add dialog's IP field: its message, then what Add returns, as the list shows it.
TEST(CidrLines, ValidatesThenParsesEveryLine)
{
    struct Case {
        const char* text;
        const char* error;  // nullptr: valid
        QStringList shown;
    };
    const Case cases[] = {
        {"10.0.0.1\n\n2001:db8::/32", nullptr, {"10.0.0.1", "2001:db8::/32"}},
        {"", nullptr, {}},
        {"\n\n\n", nullptr, {}},
        {"10.0.0.0/24", nullptr, {"10.0.0.0/24"}},
        {"10.0.0.1/24", nullptr, {"10.0.0.1/24"}},  // bits below the prefix stay
        {"10.0.0.0/32", nullptr, {"10.0.0.0"}},  // a full-length prefix is dropped
        {"2001:db8::1/128", nullptr, {"2001:db8::1"}},
        {"10.0.0.0/ 0x18", nullptr, {"10.0.0.0/24"}},  // the integer syntax of prefixes
        {"10.0.0.0/0", nullptr, {"10.0.0.0/0"}},
        {"fe80::1%lo", nullptr, {"fe80::1"}},  // the zone is not kept
        {"::ffff:10.0.0.1", nullptr, {"::ffff:10.0.0.1"}},
        {"10.0.0.0/33", "Invalid CIDR", {}},
        {"10.0.0.300", "Invalid IP", {}},
        {"10.0.0.1\nletters", "Invalid IP", {}},
        {"10.0.0.0/24/8", "Invalid CIDR", {}},
        {" 10.0.0.1", "Invalid IP", {}},  // no trimming
        {"10.0.0.1\r", "Invalid IP", {}},
        {"10.0.0.0/x\n10.0.0.300", "Invalid CIDR", {}},  // the first failing line decides
        {"/24", "Invalid CIDR", {}},
    };
    for (const Case& c : cases) {
        // All rows share the same assertions, so the trace is what tells which input failed.
        SCOPED_TRACE(c.text);
        const std::optional<QString> error = cidrLinesError(QString::fromUtf8(c.text));
        // No error and a nullptr expectation both end up as an empty string, so one comparison
        // serves valid and invalid rows.
        EXPECT_EQ(error.value_or(QString()), QString::fromUtf8(c.error ? c.error : ""));
        if (!c.error) {
            EXPECT_EQ(shown(parseCidrLines(QString::fromUtf8(c.text))), c.shown);
        }
    }
}

TEST(CidrLines, ParsedBytesAreInNetworkOrder)
{
    const QList<zuel::common::geo::CIDR> parsed = parseCidrLines(QStringLiteral("10.1.2.3/8\n2001:db8::/32"));
    // Stops the test here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(parsed.size(), 2);
    // The length is passed explicitly, so the bytes are taken by count and not up to a terminator.
    // 10 is 0x0a, and the bytes after the first stay although the prefix is 8.
    EXPECT_EQ(parsed[0].ip(), std::string("\x0a\x01\x02\x03", 4));
    EXPECT_EQ(parsed[0].prefix(), 8u);
    EXPECT_EQ(parsed[1].ip(), network("2001:db8::", 32).ip());
    EXPECT_EQ(parsed[1].prefix(), 32u);
}

// A stored network of another length has no text: the list marks it instead.
TEST(CidrText, OtherLengthsHaveNoText)
{
    zuel::common::geo::CIDR odd;
    odd.set_ip(std::string("\x01\x02\x03", 3));
    odd.set_prefix(24);
    EXPECT_FALSE(cidrText(odd));
    // A default network has an empty address, so its length of 0 is refused just as 3 is.
    EXPECT_FALSE(cidrText(zuel::common::geo::CIDR()));
    EXPECT_EQ(cidrText(network("192.0.2.0", 40)), QStringLiteral("192.0.2.0/40"));  // shown as stored
    // The largest quint32; passing through a signed 32-bit integer would turn it into -1.
    EXPECT_EQ(cidrText(network("192.0.2.0", 4294967295u)), QStringLiteral("192.0.2.0/4294967295"));
}

// Every byte written as its digits, with and without the prefix.
TEST(CidrText, WritesEachByteOfAnAddress)
{
    // The bytes sit where the number of digits changes (9 and 10, 99 and 100) and include zeros
    // inside a number, as in 101 and 110.
    const std::pair<const char*, const char*> cases[] = {
        {"0.0.0.0", "0.0.0.0/8"},
        {"9.10.99.100", "9.10.99.100/8"},
        {"101.110.199.255", "101.110.199.255/8"},
        {"255.255.255.255", "255.255.255.255/8"},
    };
    for (const auto& [address, text] : cases) {
        EXPECT_EQ(cidrText(network(address, 8)), QString::fromLatin1(text));
        // 32 is the full length for IPv4, so the text is the bare address with no suffix.
        EXPECT_EQ(cidrText(network(address, 32)), QString::fromLatin1(address));
    }
}

// The scheme has to be lower-case https and a space is refused, even a leading one. A dotted IPv4
// address passes as a host, while localhost has no dot and fails.
TEST(ClashRuleUrl, AcceptsHttpsWithADottedHost)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/clash-rules", true},
        {"https://rules.example.org/a/b.yaml?x=1", true},
        {"https://192.0.2.1/list", true},
        {"http://example.com/clash-rules", false},
        {"HTTPS://example.com/clash-rules", false},
        {"https://localhost/clash-rules", false},
        {"https://", false},
        {"", false},
        {"https://exa mple.com/", false},
        {" https://example.com/", false},
        {"ftp://example.com/", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(isValidClashRuleUrl(QString::fromUtf8(text)), valid) << text;
}
