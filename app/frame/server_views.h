#pragma once

#include "app/frame/views/page_table.h"

#include <QPointer>

#include <memory>

namespace kaliro {
class AppRoot;
}

namespace kaliro::frame {

class AppRootState;
class AppServices;

// The server tab over the app-wide server instances (made on first use, kept for the
// process): the secure storage, the server calls over the CoreClient, the storage
// steps and the host-key prompt over the window.
PageTable serverPages(AppRootState& state, std::shared_ptr<QPointer<AppRoot>> root, AppServices& services);

}  // namespace kaliro::frame
