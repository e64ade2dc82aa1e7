/*
 * Renders an optional user as text; the two-argument arg() keeps a "%2" inside the id literal.
 */
#include "app/frame/account/app_user.h"

namespace kaliro::frame {

QString describeUser(const std::optional<AppUser>& user)
{
    if (!user)
        return QStringLiteral("none");
    return QStringLiteral("AppUser(id: %1, email: %2)").arg(user->id, user->email);
}

}  // namespace kaliro::frame
