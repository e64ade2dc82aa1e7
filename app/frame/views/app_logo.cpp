/*
 * Builds a fixed-size label that shows the logo image; the given parent owns it, so a null parent
 * leaves ownership to the caller.
 */
#include "app/frame/views/app_logo.h"

#include "app/base/views/theme_icons.h"

#include <QLabel>

namespace kaliro::frame {

QLabel* appLogo(int size, QWidget* parent)
{
    auto* logo = new QLabel(parent);
    logo->setObjectName(QStringLiteral("appLogo"));
    logo->setFixedSize(size, size);
    logo->setPixmap(svgIcon(QStringLiteral(":/assets/icons/V.png"), size).pixmap(size, size));
    return logo;
}

}  // namespace kaliro::frame
