/*
 * Gathers page rows into one table and wraps factories in factories, for the lookup by page id and
 * for rebuilding.
 */
#include "app/frame/views/page_table.h"

#include "app/frame/views/rebuilt_view.h"

#include <stdexcept>

namespace kaliro::frame {

void addPages(PageTable& table, PageTable rows)
{
    // Rows added before the duplicate stay in the table when this throws.
    for (auto& [id, make] : rows)
        if (!table.emplace(id, std::move(make)).second)
            throw std::logic_error("a page is served twice");
}

PageFactory pageFactoryOf(PageTable table)
{
    return [table = std::move(table)](const Page& page, bool standalone, QWidget* parent) -> QWidget* {
        const auto row = table.find(page.id);
        return row == table.end() ? nullptr : row->second(page, standalone, parent);
    };
}

PageFactory rebuiltOnAppearanceChange(PageFactory make)
{
    return [make = std::move(make)](const Page& page, bool standalone, QWidget* parent) -> QWidget* {
        // The page is captured by copy, since the maker runs again after this call has returned.
        return new RebuiltView([make, page, standalone](QWidget* holder) { return make(page, standalone, holder); }, parent);
    };
}

}  // namespace kaliro::frame
