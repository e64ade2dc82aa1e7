/*
 * Checks two text functions against tables: the message counting imported and failed nodes, in
 * English and Chinese, and the cutting down of links before they are logged. Neither needs a core
 * or a store; the message depends only on its counts and on the current localizations, which the
 * test sets.
 */
#include "app/base/localization.h"
#include "app/nodes/import/import_result_text.h"
#include "app/nodes/import/link_redaction.h"

#include <gtest/gtest.h>

namespace kaliro::nodes::testing {
namespace {

// English uses the singular for 1 alone, so 0 takes "nodes". Large counts are shortened by each
// language's own units: 56789 becomes 57K in English but 5.7万 in Chinese, where 1234 is still
// written out.
TEST(ImportResultText, CountsInBothLanguages)
{
    const struct {
        qint64 decoded, failed;
        const char* english;
        const char* chinese;
    } cases[] = {
        {0, 0, "Successfully got 0 nodes, 0 nodes failed", "成功获取0个节点，失败0个节点"},
        {1, 1, "Successfully got 1 node, 1 node failed", "成功获取1个节点，失败1个节点"},
        {2, 1, "Successfully got 2 nodes, 1 node failed", "成功获取2个节点，失败1个节点"},
        {1, 12, "Successfully got 1 node, 12 nodes failed", "成功获取1个节点，失败12个节点"},
        {999, 0, "Successfully got 999 nodes, 0 nodes failed", "成功获取999个节点，失败0个节点"},
        {1234, 56789, "Successfully got 1.2K nodes, 57K nodes failed", "成功获取1234个节点，失败5.7万个节点"},
        {2500000, 10000, "Successfully got 2.5M nodes, 10K nodes failed", "成功获取250万个节点，失败1万个节点"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        setCurrentLocalizations(AppLocalizations{Language::english});
        EXPECT_EQ(importResultText(c.decoded, c.failed), QString::fromUtf8(c.english));
        setCurrentLocalizations(AppLocalizations{Language::chinese});
        EXPECT_EQ(importResultText(c.decoded, c.failed), QString::fromUtf8(c.chinese));
    }
    // The localizations are global, so the choice is cleared for the tests that follow.
    setCurrentLocalizations(std::nullopt);
}

// Ports and names after the # go as well as the secrets, and an IPv6 host loses its brackets. Text
// around a link stays as it was, even with two links in one line.
TEST(LinkRedaction, LinksKeepOnlySchemeAndHost)
{
    const struct {
        const char* text;
        const char* logged;
    } cases[] = {
        {"vless://0b7e2d9c-1111-4222-8333-444455556666@127.0.0.1:443?security=reality&pbk=KEY#Tokyo", "vless://127.0.0.1"},
        {"https://sub.example.com/api/v1/client?token=s3cr3t", "https://sub.example.com"},
        {"ss://YWVzLTI1Ni1nY206cGFzc3dvcmQ@127.0.0.2:8388#x", "ss://127.0.0.2"},
        {"trojan://pass@[::1]:443", "trojan://::1"},
        // Base64 bodies look like a host to a URL parser; they are the node itself.
        {"vmess://eyJ2IjoiMiIsImlkIjoiMGI3ZTJkOWMifQ==", "vmess://"},
        {"parse error in line ss://c2VjcmV0@127.0.0.3:1 and vmess://eyJpZCI6IngifQ near the end",
         "parse error in line ss://127.0.0.3 and vmess:// near the end"},
        {"no link here", "no link here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redactShareLinks(QString::fromUtf8(c.text)), QString::fromUtf8(c.logged)) << c.text;
}

}  // namespace
}  // namespace kaliro::nodes::testing
