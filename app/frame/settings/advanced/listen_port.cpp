/*
 * Narrows routing's port check to ports an inbound can listen on, and words the refusals in the
 * current language.
 */
#include "app/frame/settings/advanced/listen_port.h"

#include "app/base/localization.h"
#include "app/routing/rules/address_validation.h"

namespace kaliro::frame {

std::optional<int> listenPort(const QString& text)
{
    const std::optional<int> port = routing::portNumber(text);
    // "0" is refused here even though it is a number; "1" is the lowest port returned.
    if (!port || *port == 0)
        return std::nullopt;
    return port;
}

QString invalidPortText() { return tr2(QStringLiteral("Invalid Port"), QStringLiteral("端口有误")); }

QString portTakenText(const QString& inbound)
{
    return tr2(QStringLiteral("Port used by %1"), QStringLiteral("端口已被 %1 使用")).arg(inbound);
}

}  // namespace kaliro::frame
