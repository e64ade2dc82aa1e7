#pragma once

namespace kaliro {
class AppRoot;
}
namespace kaliro::embedding {
class AppEntryContext;
}

namespace kaliro::frame {

class AppServices;

// Sets up the application's root over the app-wide instances (initApp has made them in
// `services`) as the host's root view, with the application's router, and starts the
// tray, the window's events and the exit. The shell shows the application's views (app_views.h).
// The root lives until the process ends.
AppRoot* runRootApp(embedding::AppEntryContext& context, AppServices& services);

}  // namespace kaliro::frame
