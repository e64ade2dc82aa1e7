/*
 * Builds the page of one server and decides whether it opens as a pushed page or in a dialog. The
 * page owns a monitor controller, which the card's status part follows, and runs it for exactly as
 * long as the page lives. The back button only emits closeRequested; openServerDetail() connects
 * that to removing the page or closing the dialog.
 */
#include "app/servers/views/server_detail_page.h"

#include "app/base/layout_model.h"
#include "app/base/views/theme_icons.h"
#include "app/servers/server_monitor_controller.h"
#include "app/servers/views/quick_deploy_section.h"
#include "app/servers/views/server_card.h"
#include "app/servers/views/server_status_card.h"
#include "app/servers/views/server_view_context.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::servers {

ServerDetailPage::ServerDetailPage(const ServerViewContext& context, store::SshServer server, bool, QWidget* parent)
    : QWidget(parent), m_monitor(new ServerMonitorController(server, *context.calls, this))
{
    setObjectName(QStringLiteral("serverDetailPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    auto* back = new QPushButton(themedIcon(QStringLiteral("servers/back"), palette().color(QPalette::ButtonText), 20), QString(), this);
    back->setObjectName(QStringLiteral("back"));
    back->setFlat(true);
    back->setFixedSize(36, 36);
    connect(back, &QPushButton::clicked, this, &ServerDetailPage::closeRequested);
    column->addWidget(back, 0, Qt::AlignLeft);
    auto* card = new ServerCard(context, server, m_monitor, this);
    // The card's margins of 64 above and 16 below leave 94 in height for the status card, which
    // asks for 74.
    card->setFixedSize(290, 174);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* actions = new ServerActionButtons(*context.calls, server, this);
    actions->setFixedSize(290, 34);
    column->addWidget(actions, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(new QuickDeploySection(context, server, this), 1);
    // Started last, when the status card is already connected and can follow each change of state.
    m_monitor->add(StartMonitoringEvent{});
}

// The controller is a child, deleted later by the QWidget destructor, so it is still alive here.
ServerDetailPage::~ServerDetailPage() { m_monitor->close(); }

void openServerDetail(const ServerViewContext& context, const store::SshServer& server)
{
    // A host without a layout counts as narrow. Without a navigator even a narrow window gets the
    // dialog.
    const bool asPage = !context.host.layout || isNarrowWindow(*context.host.layout);
    if (asPage && context.host.navigator) {
        auto* page = new ServerDetailPage(context, server, true);
        PageNavigator* navigator = context.host.navigator;
        QObject::connect(page, &ServerDetailPage::closeRequested, page, [navigator, page] { navigator->removePage(page); });
        navigator->pushPage(page);
        return;
    }
    auto* dialog = new QDialog(context.host.window);
    dialog->setObjectName(QStringLiteral("serverDetailDialog"));
    // Closing deletes the dialog and the page in it, which stops the monitor.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new ServerDetailPage(context, server, false, dialog);
    column->addWidget(page);
    QObject::connect(page, &ServerDetailPage::closeRequested, dialog, &QDialog::close);
    // 80 less than the window, within 620 to 900 by 480 to 640: a window of 800 by 600 gives 720
    // by 520, one 500 wide still gives 620.
    if (context.host.window)
        dialog->resize(std::min(900, std::max(620, context.host.window->width() - 80)),
                       std::min(640, std::max(480, context.host.window->height() - 80)));
    auto* fade = new QGraphicsOpacityEffect(page);
    page->setGraphicsEffect(fade);
    auto* fadeIn = new QPropertyAnimation(fade, "opacity", page);
    fadeIn->setDuration(150);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    // Removing the effect also deletes it; left in place, it would send every repaint through an
    // offscreen image.
    QObject::connect(fadeIn, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    dialog->open();
}

}  // namespace kaliro::servers
