/*
 * Switches the server tab between the server grid and the SSH key list. Just one of the two views
 * is kept: showSegment() builds the new one, puts it in the old one's place and deletes the old
 * one.
 */
#include "app/servers/views/server_management_page.h"

#include "app/base/localization.h"
#include "app/servers/views/server_list_view.h"
#include "app/servers/views/ssh_key_list_view.h"

#include "app/base/views/choice_chip.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::servers {

ServerManagementPage::ServerManagementPage(const ServerViewContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("serverManagementPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(8);
    auto segment = [this](const QString& text, const char* name) {
        auto* chip = new ChoiceChip(text, this);
        chip->setObjectName(QLatin1String(name));
        return chip;
    };
    m_serversChoice = segment(tr2(QStringLiteral("Server"), QStringLiteral("服务器")), "serversSegment");
    m_keysChoice = segment(tr2(QStringLiteral("SSH Key"), QStringLiteral("SSH密钥")), "keysSegment");
    segments->addWidget(m_serversChoice);
    segments->addWidget(m_keysChoice);
    segments->addStretch();
    column->addLayout(segments);
    connect(m_serversChoice, &QPushButton::clicked, this, [this] { showSegment(ServerScreenSegment::servers); });
    connect(m_keysChoice, &QPushButton::clicked, this, [this] { showSegment(ServerScreenSegment::keys); });
    // The first view is made here by hand: m_segment already says servers, so showSegment() would
    // return without building it.
    m_serversChoice->setSelected(true);
    m_view = new ServerListView(m_context, this);
    column->addWidget(m_view, 1);
}

void ServerManagementPage::showSegment(ServerScreenSegment segment)
{
    // Set before the early return, so the chips match the segment even when the view stays.
    m_serversChoice->setSelected(segment == ServerScreenSegment::servers);
    m_keysChoice->setSelected(segment == ServerScreenSegment::keys);
    if (segment == m_segment)
        return;
    m_segment = segment;
    // The view and its table watch go with the segment.
    QWidget* next = segment == ServerScreenSegment::servers ? static_cast<QWidget*>(new ServerListView(m_context, this))
                                                            : static_cast<QWidget*>(new SshKeyListView(m_context, this));
    // replaceWidget() hands back the old layout item, which the caller must delete; that does not
    // delete the widget, hence the next line. The old view goes at once, so do not call this from
    // one of its own handlers.
    delete layout()->replaceWidget(m_view, next);
    delete m_view;
    m_view = next;
}

}  // namespace kaliro::servers
