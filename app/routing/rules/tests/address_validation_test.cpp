#include "app/routing/rules/address_validation.h"

#include <gtest/gtest.h>

using kaliro::routing::isValidIpAddress;
using kaliro::routing::isValidPort;
using kaliro::routing::portNumber;

namespace {

struct AddressCase {
    const char* text;
    bool valid;
};

struct PortCase {
    const char* text;
    std::optional<int> value;
};

}  // namespace

TEST(AddressValidation, IpAddresses)
{
    const AddressCase cases[] = {
        {"192.168.1.1", true},
        {"0.0.0.0", true},
        {"::1", true},
        {"2001:db8::1", true},
        {"::ffff:10.0.0.1", true},
        {"fe80::1%lo", true},  // the loopback interface by name
        {"fe80::1%1", true},   // and by number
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
        EXPECT_EQ(isValidPort(QString::fromLatin1(c.text)), c.value.has_value()) << c.text;
    }
}
