/*
 * Turns a button size into its text form, with an empty string for values outside the enum.
 */
#include "app/frame/router/connection_button_size.h"

namespace kaliro::frame {

QString toString(Size size)
{
    switch (size) {
    case Size::small: return QStringLiteral("Size.small");
    case Size::middle: return QStringLiteral("Size.middle");
    case Size::large: return QStringLiteral("Size.large");
    }
    return {};
}

}  // namespace kaliro::frame
