/*
 * Supplies the page table's row for the log page.
 */
#include "app/frame/views/log_pages.h"

#include "app/core_control/controller/core_controller.h"
#include "app/frame/root/app_root_state.h"
#include "app/logs/log_controller.h"
#include "app/logs/log_rule_actions.h"
#include "app/logs/views/log_page.h"
#include "app/store/init_database.h"

#include <memory>

namespace kaliro::frame {

PageTable logPages(AppRootState& state)
{
    auto rules = std::make_shared<logs::DatabaseLogRuleStore>(store::appDatabase(), core_control::coreController());
    PageTable rows;
    // The captured shared pointer keeps the rule store alive as long as this maker exists; the
    // state is captured by reference and must outlive it.
    rows.emplace(PageId::logPage, rebuiltOnAppearanceChange([&state, rules](const Page&, bool, QWidget* parent) -> QWidget* {
                     return new logs::LogPage(state.logController(), *rules, parent);
                 }));
    return rows;
}

}  // namespace kaliro::frame
