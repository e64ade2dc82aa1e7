/*
 * Builds the app-wide sign-in chain on demand: asking for the controller makes the repository,
 * which in turn needs the back-end client.
 */
#include "app/frame/account/app_auth.h"

#include "app/frame/account/auth_controller.h"
#include "app/frame/account/auth_repository.h"
#include "app/frame/startup/app_globals.h"

#include <stdexcept>

namespace kaliro::frame {

AuthBackend& appAuthBackend()
{
    BackendClient* client = backendClient();
    if (!client)
        throw std::logic_error("The back-end client does not exist yet");
    return *client;
}

AuthRepository& authRepository()
{
    // A throw from appAuthBackend() leaves the static unset, so a later call tries again.
    static auto* repository = new AuthRepository(appAuthBackend());
    return *repository;
}

AuthController& authController()
{
    static auto* controller = new AuthController(authRepository());
    return *controller;
}

}  // namespace kaliro::frame
