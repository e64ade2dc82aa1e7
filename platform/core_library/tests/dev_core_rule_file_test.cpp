/*
 * Checks how the API server reads a rule file with one "kind value" pair per line. The reply is
 * turned back into such lines, so a case states input and result in the same form. One test runs a
 * table of good and bad contents through the parser; the other shows that a scripted failure takes
 * its place for one exact content.
 */
#include "platform/core_library/tests/dev_core_fixture.h"

#include <arpa/inet.h>

using namespace kaliro::devcore::testing;

namespace {

// The reply as one line per entry: "kind value" in the file's own words.
std::vector<std::string> parsedEntries(const zuel::api::ParseClashRuleFileResponse& response)
{
    std::vector<std::string> lines;
    // Indexed by the number of the enum value, so the order must follow the enum in the proto
    // file, and a new value there needs a word here. The same holds for `appKinds` below.
    const char* domainKinds[] = {"keyword", "regex", "root", "full"};
    for (const auto& domain : response.domains())
        lines.push_back(std::string(domainKinds[domain.type()]) + " " + domain.value());
    for (const auto& cidr : response.cidrs()) {
        char text[INET6_ADDRSTRLEN];
        // The address is raw bytes in network order: 4 of them mean IPv4, and other sizes are read
        // as IPv6, which needs 16.
        inet_ntop(cidr.ip().size() == 4 ? AF_INET : AF_INET6, cidr.ip().data(), text, sizeof text);
        lines.push_back("cidr " + std::string(text) + "/" + std::to_string(cidr.prefix()));
    }
    const char* appKinds[] = {"app-keyword", "app-prefix", "app-exact"};
    for (const auto& app : response.appids())
        lines.push_back(std::string(appKinds[app.type()]) + " " + app.value());
    // Grouped as domains, networks, then apps, not in file order; a case that mixes them must list
    // its entries that way.
    return lines;
}

}  // namespace

TEST_F(DevCoreTest, ParseClashRuleFileReadsItsLineFormat)
{
    struct Case {
        const char* content;
        std::vector<std::string> entries;
        const char* error;  // nullptr: read
    };
    const Case cases[] = {
        {"keyword shop\nregex ^ad\\.\nroot example.com\nfull www.example.com\n",
         {"keyword shop", "regex ^ad\\.", "root example.com", "full www.example.com"},
         nullptr},
        {"# comment\n\r\n\ncidr 10.0.0.0/8\r\ncidr 10.0.0.1\ncidr 2001:db8::/32\n",
         {"cidr 10.0.0.0/8", "cidr 10.0.0.1/32", "cidr 2001:db8::/32"},
         nullptr},
        {"app-keyword chrome\napp-prefix C:\\Program Files\\Docker\napp-exact C:\\a b.exe",
         {"app-keyword chrome", "app-prefix C:\\Program Files\\Docker", "app-exact C:\\a b.exe"},
         nullptr},
        {"full \t spaced.example", {"full spaced.example"}, nullptr},
        {"", {}, nullptr},
        {"full a.example\ndomain b.example\n", {}, "line 2: unknown kind \"domain\""},
        {"full\n", {}, "line 1: no value after \"full\""},
        {"\n\ncidr 10.0.0.0/33\n", {}, "line 3: invalid prefix \"33\""},
        {"cidr 10.0.0.0/-1\n", {}, "line 1: invalid prefix \"-1\""},
        {"cidr 10.0.0.0/\n", {}, "line 1: invalid prefix \"\""},
        {"cidr 10.0.0.300\n", {}, "line 1: invalid address \"10.0.0.300\""},
    };
    auto stub = apiStub(startApi());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        grpc::ClientContext context;
        // Ends the call after 10 seconds, so a server that hangs fails the test instead of
        // blocking it.
        context.set_deadline(in(10));
        zuel::api::ParseClashRuleFileRequest request;
        request.set_content(c.content);
        zuel::api::ParseClashRuleFileResponse response;
        const grpc::Status status = stub->ParseClashRuleFile(&context, request, &response);
        if (c.error) {
            EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
            EXPECT_EQ(status.error_message(), c.error);
        } else {
            ASSERT_TRUE(status.ok()) << status.error_message();
            EXPECT_EQ(parsedEntries(response), c.entries);
        }
    }
    // Refused contents count as calls too.
    EXPECT_EQ(core.callCount("Api.ParseClashRuleFile"), int(std::size(cases)));
}

// A script answers for the whole content, as for Api.Decode.
TEST_F(DevCoreTest, ParseClashRuleFileIsScriptablePerContent)
{
    auto stub = apiStub(startApi());
    // The key is the complete content with its line break. The parser would accept this content,
    // so the failure, code 8 or RESOURCE_EXHAUSTED in gRPC, can only come from the script.
    core.scriptFailure("Api.ParseClashRuleFile", "full a.example\n", "scripted", 8);
    const auto ask = [&](const char* content) {
        grpc::ClientContext context;
        context.set_deadline(in(10));
        zuel::api::ParseClashRuleFileRequest request;
        request.set_content(content);
        zuel::api::ParseClashRuleFileResponse response;
        return stub->ParseClashRuleFile(&context, request, &response);
    };
    EXPECT_EQ(ask("full a.example\n").error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
    EXPECT_TRUE(ask("full b.example\n").ok());
}
