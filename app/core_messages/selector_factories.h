#pragma once

#include "zuel/selector.pb.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kaliro::core_messages {

struct SelectorFilterOptions {
    bool selected = false; // stored only when true
    std::vector<std::string> groupTags{};
    std::vector<std::int64_t> subIds{};     // subscription row ids
    std::vector<std::int64_t> handlerIds{}; // node row ids
    std::optional<bool> all{};
};
// Lists are appended in the order given; prefixes, tags and inverse stay unset.
// A row id outside the uint32 range throws std::out_of_range.
zuel::SelectorConfig_Filter makeSelectorFilter(const SelectorFilterOptions& options);

} // namespace kaliro::core_messages
