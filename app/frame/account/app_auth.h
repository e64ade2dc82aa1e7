#pragma once

namespace kaliro::frame {

class AuthBackend;
class AuthController;
class AuthRepository;

// The back-end the app-wide sign-in runs over: the program's client (backendClient()),
// which initApp makes; std::logic_error before that.
AuthBackend& appAuthBackend();

// The app-wide instances, made on first use (after initApp has made the back-end
// client) and never released. UI thread.
AuthRepository& authRepository();
AuthController& authController();

}  // namespace kaliro::frame
