#include "app/frame/views/app_logo.h"

#include <QIcon>
#include <QLabel>

namespace kaliro::frame {

QLabel* appLogo(int size, QWidget* parent)
{
    auto* logo = new QLabel(parent);
    logo->setObjectName(QStringLiteral("appLogo"));
    logo->setFixedSize(size, size);
    logo->setPixmap(QIcon(QStringLiteral(":/assets/icons/V.png")).pixmap(size, size));
    return logo;
}

}  // namespace kaliro::frame
