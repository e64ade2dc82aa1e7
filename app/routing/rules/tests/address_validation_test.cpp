/*
 * Checks the address, port, integer and CIDR functions against fixed inputs. Apart from
 * IntegerSyntax, each test loops over a table and uses EXPECT, so a failing row is reported with
 * its text and the rest still run. The same integer syntax shows up in ports, in CIDR prefixes and
 * in the port after a host, so a change to it can break several tests at once.
 */
#include "app/routing/rules/address_validation.h"

#include <gtest/gtest.h>

#include <limits>

using kaliro::routing::integerValue;
using kaliro::routing::isValidCidr;
using kaliro::routing::isValidHostPort;
using kaliro::routing::isValidIpAddress;
using kaliro::routing::isValidPort;
using kaliro::routing::normalizedCidr;
using kaliro::routing::portNumber;

namespace {

// One input and whether it must be accepted; shared by the tests for IP addresses and for hosts
// with ports.
struct AddressCase {
    const char* text;
    bool valid;
};

// An empty value means the text must be refused, which keeps refusal apart from port 0.
struct PortCase {
    const char* text;
    std::optional<int> value;
};

}  // namespace

TEST(AddressValidation, IpAddresses)
{
    // The rows with a zone depend on the machine: "fe80::1%lo" needs an interface of that name,
    // and "fe80::1%1" needs one numbered 1.
    const AddressCase cases[] = {
        {"192.168.1.1", true},
        {"0.0.0.0", true},
        {"::1", true},
        {"2001:db8::1", true},
        {"::ffff:10.0.0.1", true},
        {"fe80::1%lo", true},  // the loopback interface by name
        {"fe80::1%1", true},  // and by number
        {"256.1.1.1", false},
        {"192.168.1.300", false},
        {"1.2.3", false},
        {"01.2.3.4", false},
        {" 1.2.3.4", false},
        {"1.2.3.4 ", false},
        {"example.com", false},
        {"", false},
        {"1.2.3.4%lo", false},  // IPv4 takes no zone
        {"fe80::1%no-such-interface", false},
        {"fe80::1%", false},
        {"fe80::1%0", false},
        {"%lo", false},
        {"2001:db8::g", false},
    };
    for (const AddressCase& c : cases)
        EXPECT_EQ(isValidIpAddress(QString::fromLatin1(c.text)), c.valid) << c.text;
    // Text after a NUL is not ignored.
    EXPECT_FALSE(isValidIpAddress(QStringLiteral("1.2.3.4") + QChar(u'\0') + QStringLiteral("x")));
}

TEST(AddressValidation, Ports)
{
    // In hexadecimal, 0x50 is 5 * 16 = 80, 0xFFFF is the last port, 65535, and 0x10000 is 65536,
    // one too many.
    const PortCase cases[] = {
        {"0", 0},
        {"53", 53},
        {"65535", 65535},
        {" 80 ", 80},
        {"\t80\n", 80},
        {"+80", 80},
        {"-0", 0},
        {"0x50", 80},
        {"0XfFfF", 65535},
        {"010", 10},  // decimal, not octal
        {"65536", std::nullopt},
        {"-1", std::nullopt},
        {"8a", std::nullopt},
        {"0x", std::nullopt},
        {"0x10000", std::nullopt},
        {"+ 80", std::nullopt},
        {"8 0", std::nullopt},
        {"99999999999999999999", std::nullopt},  // beyond 64 bits
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const PortCase& c : cases) {
        EXPECT_EQ(portNumber(QString::fromLatin1(c.text)), c.value) << c.text;
        // Ties the two functions together: a port is valid just when portNumber gives a value, so
        // "0" counts as valid although its number is zero.
        EXPECT_EQ(isValidPort(QString::fromLatin1(c.text)), c.value.has_value()) << c.text;
    }
}

// The integer syntax keeps the full signed 64-bit range, so a caller that stores a
// prefix sees the value the check saw.
TEST(AddressValidation, IntegerSyntax)
{
    // This is -2^63, whose digits without the sign do not fit in a signed 64-bit number. The last
    // check uses those same digits unsigned: 2^63 is one past the highest value and must be
    // refused.
    EXPECT_EQ(integerValue(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(integerValue(QStringLiteral(" -0x10 ")), -16);
    EXPECT_EQ(integerValue(QStringLiteral("9223372036854775808")), std::nullopt);
}

// Valid CIDRs and the text they are stored as: the address as typed, the prefix in decimal.
TEST(AddressValidation, Cidrs)
{
    struct CidrCase {
        const char* text;
        const char* stored;  // nullptr: refused
    };
    // The limit depends on the address family: 33 and 0x21 (2 * 16 + 1 = 33) exceed the 32 bits of
    // IPv4, and 129 exceeds the 128 of IPv6.
    const CidrCase cases[] = {
        {"10.0.0.0/24", "10.0.0.0/24"},
        {"0.0.0.0/0", "0.0.0.0/0"},
        {"10.0.0.1/32", "10.0.0.1/32"},
        {"10.0.0.1/24", "10.0.0.1/24"},  // host bits may be set
        {"2001:db8::/128", "2001:db8::/128"},
        {"fd00::/8", "fd00::/8"},
        {"::ffff:10.0.0.1/96", "::ffff:10.0.0.1/96"},
        {"10.0.0.0/ 24", "10.0.0.0/24"},
        {"10.0.0.0/0x18", "10.0.0.0/24"},
        {"10.0.0.0/+24", "10.0.0.0/24"},
        {"10.0.0.0/-0", "10.0.0.0/0"},
        {"10.0.0.0/024", "10.0.0.0/24"},
        {"fe80::1%lo/64", "fe80::1%lo/64"},  // a zone that names an interface
        {"fe80::1%no-such-interface/64", nullptr},
        {"10.0.0.1%lo/24", nullptr},
        {"10.0.0.0/33", nullptr},
        {"2001:db8::/129", nullptr},
        {"10.0.0.0/-1", nullptr},
        {"10.0.0.0/0x21", nullptr},
        {"10.0.0.0/", nullptr},
        {"/24", nullptr},
        {"10.0.0.1", nullptr},
        {"10.0.0.0/24/8", nullptr},
        {"10.0.0.0/2.5", nullptr},
        {"10.0.0.0/24a", nullptr},
        {" 10.0.0.0/24", nullptr},
        {"10.0.0.300/24", nullptr},
        {"example.com/24", nullptr},
        {"", nullptr},
    };
    for (const CidrCase& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(isValidCidr(text), c.stored != nullptr) << c.text;
        const std::optional<QString> stored = normalizedCidr(text);
        // Both sides become strings, with "(refused)" standing for no value, so one comparison
        // covers accepted and refused rows.
        EXPECT_EQ(stored.value_or(QStringLiteral("(refused)")), c.stored ? QString::fromLatin1(c.stored) : QStringLiteral("(refused)"))
            << c.text;
    }
}

TEST(AddressValidation, HostPorts)
{
    // The rows expect exactly one colon, so IPv6 hosts fail with brackets or without. 0x35 is 3 *
    // 16 + 5 = 53.
    const AddressCase cases[] = {
        {"192.0.2.1:53", true},     {"dns.example.com:853", true},
        {"localhost:53", true},     {"example.com: 53", true},  // the port's integer syntax allows blanks
        {"192.0.2.1:0x35", true},   {"192.0.2.1", false},
        {"192.0.2.1:", false},      {":53", false},
        {"[::1]:53", false},        {"::1:53", false},
        {"192.0.2.1:70000", false}, {"192.0.2.1:53:54", false},
        {"ex_ample.com:53", false}, {" example.com:53", false},
    };
    for (const AddressCase& c : cases)
        EXPECT_EQ(isValidHostPort(QString::fromLatin1(c.text)), c.valid) << c.text;
}
