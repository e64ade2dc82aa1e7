#pragma once

#include <QString>

#include <optional>

namespace kaliro::frame {

// The signed-in user as the views know it.
struct AppUser {
    QString id;     // the back-end's user id
    QString email;
    bool operator==(const AppUser&) const = default;
};

// The user as the log shows it ("none" while signed out): id and address only, never
// anything of the session.
QString describeUser(const std::optional<AppUser>& user);

}  // namespace kaliro::frame
