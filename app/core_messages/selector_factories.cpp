/*
 * Builds a selector's filter from plain options, copying the lists and narrowing 64-bit row ids to
 * the schema's uint32.
 */
#include "app/core_messages/selector_factories.h"

#include "app/core_messages/field_range.h"

namespace kaliro::core_messages {

zuel::SelectorConfig_Filter makeSelectorFilter(const SelectorFilterOptions& options)
{
    zuel::SelectorConfig_Filter filter;
    for (const std::string& tag : options.groupTags)
        filter.add_grouptags(tag);
    // An id that throws, say 4294967296, abandons the local filter, so the caller never gets a
    // partial list.
    for (const std::int64_t id : options.subIds)
        filter.add_subids(checkedUint32(id, "SelectorConfig.Filter.subIds"));
    for (const std::int64_t id : options.handlerIds)
        filter.add_handlerids(checkedUint32(id, "SelectorConfig.Filter.handlerIds"));
    if (options.selected)
        filter.set_selected(true);
    if (options.all)
        filter.set_all(*options.all);
    return filter;
}

} // namespace kaliro::core_messages
