#pragma once

#include "zuel/api.pb.h"

#include <stdexcept>
#include <string_view>

namespace kaliro::devcore {

// A line the rule file reader could not read; the text names the line (from 1).
class RuleFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the development core's own rule file format: one entry per line, a kind and,
// after blanks, its value (the rest of the line). Kinds: "keyword", "regex", "root",
// "full" (domains), "cidr" (an address with an optional decimal prefix), "app-keyword",
// "app-prefix", "app-exact" (applications). Blank lines and lines starting with "#"
// are skipped; a line ending in CR loses it. Throws RuleFileError at the first line
// it cannot read.
zuel::api::ParseClashRuleFileResponse parseRuleFile(std::string_view content);

}  // namespace kaliro::devcore
