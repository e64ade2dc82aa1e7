#pragma once

#include "app/frame/views/shell_view_factories.h"

#include <QPointer>

#include <memory>

namespace kaliro {
class AppRoot;
}

namespace kaliro::frame {

class AppRootState;
class AppServices;

// The application's own views for the shell: the connection button and the home panel
// over the app-wide proxy state, and the routed pages from the table each subsystem
// fills (the settings' and the nodes' rows now; a page without a row stays a
// placeholder), over the app-wide instances of `services`. `root` is filled once the
// root exists; forms opened from the views use its window, layout and root navigation.
ShellViewFactories appViewFactories(AppRootState& state, std::shared_ptr<QPointer<AppRoot>> root, AppServices& services);

}  // namespace kaliro::frame
