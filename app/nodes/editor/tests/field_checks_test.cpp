// The editor's field checks: each text against the message it shows (or none), and
// what an accepted text writes into the message.
#include "app/base/localization.h"
#include "app/nodes/editor/hysteria2_fields.h"
#include "app/nodes/editor/kcp_fields.h"
#include "app/nodes/editor/node_fields.h"
#include "app/nodes/editor/port_field.h"
#include "app/nodes/editor/range_fields.h"
#include "app/nodes/editor/reality_fields.h"
#include "app/nodes/editor/tls_fields.h"
#include "app/nodes/editor/uuid_text.h"
#include "app/nodes/editor/vmess_fields.h"

#include <gtest/gtest.h>

#include <map>

namespace kaliro::nodes::editor {
namespace {

// A row for checks that return an optional message. The empty message stands for "no error", so a
// row can be written as two plain strings.
struct CheckCase {
    QString text;
    QString message; // empty: the check passes
};

// Folds nullopt into the empty string so one EXPECT_EQ covers passing and failing rows. A check
// that returned an engaged but empty message would therefore count as passing here.
QString messageOf(const std::optional<QString>& message)
{
    return message.value_or(QString());
}

TEST(NodeEditorChecks, PortTextAndRanges)
{
    // The bounds are 1 to 65535: 0 and 65536 fail on either side. 99999999999 does not fit 32
    // bits, so an overflowing number must end in the same message and not in an exception. "," has
    // nothing but empty parts, and "1000-" and "-5" lack one end of a range.
    const CheckCase cases[] = {
        {"", "Port cannot be empty"}, {"443", ""},          {"1000-2000,3000", ""}, {"443, 8443", ""},
        {"1000-", "Invalid port"},    {"1-2-3", "Invalid port"}, {"a,443", "Invalid port"}, {"-5", "Invalid port"},
        {"0", "Invalid port"},        {"65536", "Invalid port"}, {"99999999999", "Invalid port"}, {",", "Invalid port"},
    };
    for (const CheckCase& c : cases)
        EXPECT_EQ(messageOf(checkPortText(c.text)), c.message) << c.text.toStdString();

    // A single port becomes a range with equal ends, so 3000 is read back as 3000 to 3000. The
    // space after the comma is ignored.
    const auto ranges = parsePortRanges(QStringLiteral("1000-2000, 3000"));
    // These two are ASSERTs because the lines below dereference the optional and index the list,
    // which is undefined when either is empty.
    ASSERT_TRUE(ranges);
    ASSERT_EQ(ranges->size(), 2);
    EXPECT_EQ((*ranges)[0].from(), 1000u);
    EXPECT_EQ((*ranges)[0].to(), 2000u);
    EXPECT_EQ((*ranges)[1].from(), 3000u);
    EXPECT_EQ((*ranges)[1].to(), 3000u);
}

TEST(NodeEditorChecks, UuidText)
{
    // The all-zero UUID passes although its version digit is 0, while changing 4a58 to 9a58 makes
    // an otherwise good one fail. Upper case is accepted. The last three rows are one digit short
    // (35 characters), one digit long (37) and a non-hex "g".
    const CheckCase cases[] = {
        {"", "UUID cannot be empty"},
        {"00000000-0000-0000-0000-000000000000", ""},
        {"a3482e88-686a-4a58-8126-99c9df64b7bf", ""},
        {"A3482E88-686A-4A58-8126-99C9DF64B7BF", ""},
        {"a3482e88-686a-9a58-8126-99c9df64b7bf", "Invalid UUID"},
        {"a3482e88-686a-4a58-8126-99c9df64b7b", "Invalid UUID"},
        {"a3482e88-686a-4a58-8126-99c9df64b7bfa", "Invalid UUID"},
        {"g3482e88-686a-4a58-8126-99c9df64b7bf", "Invalid UUID"},
    };
    for (const CheckCase& c : cases)
        EXPECT_EQ(messageOf(checkUuidText(c.text)), c.message) << c.text.toStdString();
}

TEST(NodeEditorChecks, NodeName)
{
    // The reserved names are matched exactly and with case, so "Direct" is allowed. An empty name
    // is no error either.
    const CheckCase cases[] = {{"direct", "Name cannot be \"direct\" or \"dns\""},
                               {"dns", "Name cannot be \"direct\" or \"dns\""},
                               {"Direct", ""},
                               {"", ""},
                               {"my node", ""}};
    for (const CheckCase& c : cases)
        EXPECT_EQ(messageOf(checkNodeName(c.text)), c.message) << c.text.toStdString();
}

// The form keeps working on the message it was given: validate() writes an accepted AlterId into
// it and leaves it alone on an error.
TEST(NodeEditorChecks, VmessAlterIdWritesOnlyAcceptedValues)
{
    struct Case {
        QString text;
        QString message;
        std::uint32_t stored;
    };
    // 7 is the value set before the check, so a stored 7 means nothing was written. " 64 " shows
    // that surrounding spaces are dropped before parsing.
    const Case cases[] = {{"", "AlterId cannot be empty", 7},
                          {"-1", "AlterId must be a non-negative integer", 7},
                          {"1.5", "AlterId must be a non-negative integer", 7},
                          {"0", "", 0},
                          {" 64 ", "", 64}};
    for (const Case& c : cases) {
        // A fresh message per row keeps a value accepted in one row from passing as the untouched
        // 7 of another.
        zuel::proxy::VmessClientConfig message;
        message.set_alterid(7);
        VmessFields fields(message);
        fields.uuid = QStringLiteral("00000000-0000-0000-0000-000000000000");
        fields.alterId = c.text;
        // value() gives an empty string for a key that is not in the errors, which is what an
        // accepted row expects.
        EXPECT_EQ(fields.validate().value(QStringLiteral("AlterId")), c.message) << c.text.toStdString();
        EXPECT_EQ(message.alterid(), c.stored) << c.text.toStdString();
    }
    zuel::proxy::VmessClientConfig message;
    VmessFields fields(message);
    fields.uuid = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // 4294967296 is 2^32, one more than a 32-bit unsigned field can hold. It is a non-negative
    // integer, so it gets no message; validate() throws instead, and a caller has to expect that.
    fields.alterId = QStringLiteral("4294967296");
    EXPECT_THROW(fields.validate(), std::out_of_range);
}

TEST(NodeEditorChecks, Hysteria2NumberFields)
{
    struct Case {
        QString label;
        QString text;
        QString message;
    };
    // Both ranges include their ends: 4 and 120 pass where 3 and 121 fail, and 2 and 60 pass where
    // 1 and 61 fail. An empty idle timeout is accepted. "1e3" fails because exponent notation does
    // not count as a number here.
    const Case cases[] = {
        {"Max Idle Timeout", "3", "需在[4, 120]之间"},      {"Max Idle Timeout", "121", "需在[4, 120]之间"},
        {"Max Idle Timeout", "4", ""},                      {"Max Idle Timeout", "120", ""},
        {"Max Idle Timeout", "", ""},                       {"Max Idle Timeout", "x", "Invalid number"},
        {"Keep Alive Period", "1", "Need to be between 2 and 60"}, {"Keep Alive Period", "61", "Need to be between 2 and 60"},
        {"Keep Alive Period", "2", ""},                     {"Keep Alive Period", "60", ""},
        {"Tx", "abc", "Invalid number"},                    {"Rx", "100", ""},
        {"Initial Stream Receive Window", "1e3", "Invalid number"},
    };
    for (const Case& c : cases) {
        zuel::proxy::Hysteria2ClientConfig message;
        Hysteria2Fields fields(message);
        // The labels double as the keys of the errors, so one string picks both the field to fill
        // and the message to read. The map points into this row's form and must be rebuilt with
        // it; at() throws if a new row uses a label that is not listed.
        const std::map<QString, QString*> byLabel{{"Max Idle Timeout", &fields.maxIdleTimeout},
                                                  {"Keep Alive Period", &fields.keepAlivePeriod},
                                                  {"Tx", &fields.tx},
                                                  {"Rx", &fields.rx},
                                                  {"Initial Stream Receive Window", &fields.windows[0]}};
        *byLabel.at(c.label) = c.text;
        EXPECT_EQ(fields.validate().value(c.label), c.message) << c.label.toStdString() << " " << c.text.toStdString();
    }
}

TEST(NodeEditorChecks, KeepAliveAndRealityMessagesFollowTheLanguage)
{
    // The language is shared state outside the forms, so it has to be put back before the test
    // ends.
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    zuel::proxy::Hysteria2ClientConfig hysteria2;
    Hysteria2Fields fields(hysteria2);
    fields.keepAlivePeriod = QStringLiteral("61");
    EXPECT_EQ(fields.validate().value("Keep Alive Period"), QStringLiteral("必须在2到60之间"));
    zuel::transport::security::reality::RealityConfig reality;
    RealityFields realityFields(reality);
    EXPECT_EQ(realityFields.validate().value("Public Key"), QStringLiteral("空"));
    // The same form is validated again after the switch. Its message changes, so the text is
    // chosen when validate() runs and not when the form is built.
    setCurrentLocalizations(AppLocalizations{Language::english});
    EXPECT_EQ(realityFields.validate().value("Public Key"), QStringLiteral("Empty"));
    // Other tests here expect English texts without setting a language. The checks above are
    // EXPECTs, so this reset is reached even when one fails; a failing ASSERT would return before
    // it.
    setCurrentLocalizations(std::nullopt);
}

TEST(NodeEditorChecks, TlsNextProtocolAndSha256)
{
    // The errors are compared as a whole, so an unexpected extra one fails the row too.
    // storedProtocols is the list's length after validate().
    struct Case {
        QString nextProtocol;
        QString sha256;
        FieldErrors errors;
        int storedProtocols;
    };
    // The message starts with one protocol. A rejected list of two leaves the count at 1, an empty
    // text clears it to 0, and "h2,h2" is stored as 2 entries, so duplicates are not merged. For
    // the hash, "zz" is not hex, "abc" has an odd number of digits, and mixed case is fine.
    const Case cases[] = {
        {"h2,h3", "", {}, 2},
        {"http/1.1, h2", "", {{"Next Protocol", "Invalid"}}, 1},
        {"", "", {}, 0},
        {"h2,h2", "", {}, 2},
        {"h2", "zz", {{"SHA256", "Invalid"}}, 1},
        {"h2", "abc", {{"SHA256", "Invalid"}}, 1},
        {"h2", "0aFF", {}, 1},
    };
    for (const Case& c : cases) {
        zuel::tls::TlsConfig message;
        message.add_nextprotocol("h3");
        TlsFields fields(message, true);
        fields.nextProtocol = c.nextProtocol;
        fields.sha256 = c.sha256;
        EXPECT_EQ(fields.validate(), c.errors) << c.nextProtocol.toStdString() << " " << c.sha256.toStdString();
        EXPECT_EQ(message.nextprotocol_size(), c.storedProtocols) << c.nextProtocol.toStdString();
    }
}

TEST(NodeEditorChecks, TlsListsShowTheirFirstEntryAndKeepTheRestWhenUntouched)
{
    zuel::tls::TlsConfig message;
    // The hash is stored as raw bytes and shown as lower-case hex: 0x0a 0xff becomes "0aff".
    message.add_pinnedpeercertificatechainsha256(std::string("\x0a\xff", 2));
    message.add_pinnedpeercertificatechainsha256("second");
    message.add_rootcas()->set_certificate("first ca");
    message.mutable_rootcas(0)->set_key("kept key");
    message.add_rootcas()->set_certificate("second ca");
    message.add_nextprotocol("h2");

    // The form has room for one hash and one CA while the message holds two of each. Validating
    // without an edit must not cut the lists down to what is shown.
    TlsFields untouched(message, false);
    EXPECT_EQ(untouched.sha256, QStringLiteral("0aff"));
    EXPECT_EQ(untouched.rootCa, QStringLiteral("first ca"));
    EXPECT_TRUE(untouched.validate().isEmpty());
    EXPECT_EQ(message.pinnedpeercertificatechainsha256_size(), 2);
    EXPECT_EQ(message.rootcas_size(), 2);
    EXPECT_EQ(message.nextprotocol_size(), 1) << "the Hysteria2 form does not show Next Protocol";

    // A second form over the same message, which still holds the full lists. An edit replaces the
    // whole list: the new CA stands alone and does not inherit the old entry's key, and clearing
    // the hash text removes both hashes.
    TlsFields edited(message, true);
    edited.rootCa = QStringLiteral("new ca");
    edited.sha256.clear();
    EXPECT_TRUE(edited.validate().isEmpty());
    ASSERT_EQ(message.rootcas_size(), 1);
    EXPECT_EQ(message.rootcas(0).certificate(), "new ca");
    EXPECT_TRUE(message.rootcas(0).key().empty());
    EXPECT_EQ(message.pinnedpeercertificatechainsha256_size(), 0);
}

TEST(NodeEditorChecks, RealitySpiderX)
{
    // A non-empty text must start with a slash. Empty is accepted and is written as well,
    // replacing "/old".
    const CheckCase cases[] = {{"abc", "Invalid"}, {"/abc", ""}, {"", ""}};
    for (const CheckCase& c : cases) {
        zuel::transport::security::reality::RealityConfig message;
        message.set_spiderx("/old");
        RealityFields fields(message);
        fields.publicKey = QStringLiteral("key");
        fields.spiderX = c.text;
        EXPECT_EQ(fields.validate().value("SpiderX"), c.message) << c.text.toStdString();
        EXPECT_EQ(QString::fromStdString(message.spiderx()), c.message.isEmpty() ? c.text : QStringLiteral("/old"));
    }
}

TEST(NodeEditorChecks, KcpIntegers)
{
    // Hex with a 0x prefix counts as an integer and empty is allowed, but digits followed by a
    // stray letter, as in "010x", are not.
    const CheckCase cases[] = {{"1350", ""}, {"", ""}, {"0x10", ""}, {"1.5", "Not an integer"}, {"010x", "Not an integer"}};
    for (const CheckCase& c : cases) {
        KcpFields fields(zuel::transport::protocols::kcp::KcpConfig{});
        fields.values[0] = c.text;
        EXPECT_EQ(fields.validate().value("MTU"), c.message) << c.text.toStdString();
    }
    // This form gets a temporary message, so its result can be read only from what buildConfig()
    // returns. "0x10" arrives there as 16.
    KcpFields fields(zuel::transport::protocols::kcp::KcpConfig{});
    fields.values[0] = QStringLiteral("0x10");
    EXPECT_EQ(fields.buildConfig().mtu(), 16u);
    // "-1" is an integer but does not fit the field, so buildConfig() throws.
    fields.values[0] = QStringLiteral("-1");
    EXPECT_THROW(fields.buildConfig(), std::out_of_range);
}

TEST(NodeEditorChecks, RangeEnds)
{
    struct Case {
        QString from, to, fromMessage, toMessage;
        int storedFrom, storedTo;
    };
    // The ends are written separately, each when its own check passes. "-1" to "5" keeps the
    // stored 1 but writes 5. "10" to "5" fails on both sides and leaves 1 and 2. Equal ends are
    // fine and empty means 0. If one end is not a number, the other is not compared with it: "3"
    // to "x" stores 3 beside the old 2, so the message is a usable range only when there are no
    // errors.
    const Case cases[] = {
        {"10", "5", "Must be less than 5", "Must be greater than 10", 1, 2},
        {"-1", "5", "Must be greater than 0", "", 1, 5},
        {"0", "0", "", "", 0, 0},
        {"", "", "", "", 0, 0},
        {"x", "8", "Not an integer", "", 1, 8},
        {"3", "x", "", "Not an integer", 3, 2},
    };
    for (const Case& c : cases) {
        zuel::transport::protocols::splithttp::RangeConfig range;
        range.set_from(1);
        range.set_to(2);
        RangeFields fields(range);
        fields.from = c.from;
        fields.to = c.to;
        const FieldErrors errors = fields.validate();
        EXPECT_EQ(errors.value("From"), c.fromMessage) << c.from.toStdString() << "-" << c.to.toStdString();
        EXPECT_EQ(errors.value("To"), c.toMessage) << c.from.toStdString() << "-" << c.to.toStdString();
        EXPECT_EQ(range.from(), c.storedFrom);
        EXPECT_EQ(range.to(), c.storedTo);
    }
}

}  // namespace
}  // namespace kaliro::nodes::editor
