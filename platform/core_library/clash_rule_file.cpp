/*
 * Turns a rule list, one "kind value" pair per line, into domains, networks and app ids. The
 * parser cuts the text into lines and fields without copying, then the kind decides which list
 * gets the value. The first bad line throws with its number, so a caller gets the whole file's
 * rules or none.
 */
#include "platform/core_library/clash_rule_file.h"

#include <arpa/inet.h>

#include <charconv>
#include <string>

namespace kaliro::devcore {
namespace {

bool isFieldBlank(char c) { return c == ' ' || c == '\t'; }

// Being noreturn, it lets callers go on as if the checked value were valid.
[[noreturn]] void failLine(std::size_t line, const std::string& what) { throw RuleFileError("line " + std::to_string(line) + ": " + what); }

// "address" or "address/prefix" (decimal, at most the address's length in bits).
zuel::common::geo::CIDR parseRuleCidr(std::string_view value, std::size_t line)
{
    const std::size_t slash = value.find('/');
    // inet_pton needs a terminated string, which a view doesn't promise. Without a slash, `substr`
    // takes the whole value.
    const std::string address(value.substr(0, slash));
    unsigned char bytes[16];
    int length = 0;
    if (inet_pton(AF_INET, address.c_str(), bytes) == 1)
        length = 4;
    else if (inet_pton(AF_INET6, address.c_str(), bytes) == 1)
        length = 16;
    else
        failLine(line, "invalid address \"" + address + "\"");
    // Without a prefix the entry is a single host: 32 for IPv4, 128 for IPv6.
    unsigned prefix = unsigned(length) * 8;
    if (slash != std::string_view::npos) {
        const std::string_view digits = value.substr(slash + 1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || prefix > unsigned(length) * 8)
            failLine(line, "invalid prefix \"" + std::string(digits) + "\"");
    }
    zuel::common::geo::CIDR cidr;
    cidr.set_ip(bytes, std::size_t(length));
    cidr.set_prefix(prefix);
    return cidr;
}

}  // namespace

zuel::api::ParseClashRuleFileResponse parseRuleFile(std::string_view content)
{
    zuel::api::ParseClashRuleFileResponse response;
    std::size_t lineNumber = 0;
    std::size_t position = 0;
    while (position < content.size()) {
        // Blank and comment lines count too, so errors match an editor's numbering.
        ++lineNumber;
        std::size_t end = content.find('\n', position);
        if (end == std::string_view::npos)
            end = content.size();
        std::string_view line = content.substr(position, end - position);
        // Past the end for a last line without a newline, which ends the loop.
        position = end + 1;
        // Files with CRLF endings would otherwise carry the carriage return into the value.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A '#' marks a comment only in the first column; elsewhere it belongs to the field.
        if (line.empty() || line.front() == '#')
            continue;
        std::size_t split = 0;
        while (split < line.size() && !isFieldBlank(line[split]))
            ++split;
        const std::string_view kind = line.substr(0, split);
        std::size_t start = split;
        while (start < line.size() && isFieldBlank(line[start]))
            ++start;
        // The value runs to the end of the line, inner and trailing blanks included: "regex a b"
        // gives "a b".
        const std::string_view value = line.substr(start);
        if (value.empty())
            failLine(lineNumber, "no value after \"" + std::string(kind) + "\"");
        const auto addDomain = [&](zuel::common::geo::DomainType type) {
            zuel::common::geo::Domain* domain = response.add_domains();
            domain->set_type(type);
            domain->set_value(std::string(value));
        };
        const auto addApp = [&](zuel::AppIdType type) {
            zuel::AppId* app = response.add_appids();
            app->set_type(type);
            app->set_value(std::string(value));
        };
        // Kinds match exactly, including case.
        if (kind == "keyword")
            addDomain(zuel::common::geo::Plain);
        else if (kind == "regex")
            addDomain(zuel::common::geo::Regex);
        else if (kind == "root")
            addDomain(zuel::common::geo::RootDomain);
        else if (kind == "full")
            addDomain(zuel::common::geo::Full);
        else if (kind == "cidr")
            *response.add_cidrs() = parseRuleCidr(value, lineNumber);
        else if (kind == "app-keyword")
            addApp(zuel::Keyword);
        else if (kind == "app-prefix")
            addApp(zuel::Prefix);
        else if (kind == "app-exact")
            addApp(zuel::Exact);
        else
            failLine(lineNumber, "unknown kind \"" + std::string(kind) + "\"");
    }
    return response;
}

}  // namespace kaliro::devcore
