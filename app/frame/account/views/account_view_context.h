#pragma once

#include <functional>

namespace kaliro {
struct LayoutModel;
class PageNavigator;
}

namespace kaliro::frame {

class AppRouter;
class AuthController;
class AuthRepository;
class UrlLauncher;

// What the account views are made from: the root's providers in the program, doubles
// in tests and in the screenshot tool.
struct AccountViewContext {
    AuthRepository& repository;
    AuthController& controller;
    // Narrow windows open the e-mail form as a page, wide ones as a dialog.
    const LayoutModel& layout;
    // The root navigator, above the shell; null before the root exists.
    std::function<PageNavigator*()> rootNavigator;
    AppRouter& router;
    UrlLauncher& urls;
    // An elevated process offers no browser sign-in (the browser would run elevated too).
    bool runningAsAdmin = false;
};

}  // namespace kaliro::frame
