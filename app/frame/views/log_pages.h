#pragma once

#include "app/frame/views/page_table.h"

namespace kaliro::frame {

class AppRootState;

// The connection log's page ("/log") over the root's log controller; the details'
// add actions write to the app database and tell the running core.
PageTable logPages(AppRootState& state);

}  // namespace kaliro::frame
