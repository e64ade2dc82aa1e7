#include "app/frame/views/root_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kaliro {

RootView::RootView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rootView"));
    auto* name = new QLabel(QStringLiteral("Kaliro"), this);
    name->setObjectName(QStringLiteral("applicationName"));
    name->setAlignment(Qt::AlignCenter);
    QFont font = name->font();
    font.setPointSize(font.pointSize() * 2);
    name->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
}

}  // namespace kaliro
