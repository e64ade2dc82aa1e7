#pragma once

#include "app/frame/account/app_user.h"

#include <optional>

namespace kaliro::frame {

// What AuthController holds: the signed-in user, none while signed out.
struct AuthState {
    std::optional<AppUser> user;
    bool operator==(const AuthState&) const = default;
};

// AuthController's one event: the user is now this one (none: signed out).
struct UserChanged {
    std::optional<AppUser> user;
    bool operator==(const UserChanged&) const = default;
};

}  // namespace kaliro::frame
