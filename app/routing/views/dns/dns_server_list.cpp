/*
 * Shows the DNS servers held by a list model as tiles and sends the user's additions, edits and
 * deletions back to it. When the model signals a change, rebuild lays the grid out again; a tile
 * is either kept as it is or replaced, not altered in place. Adding and editing go through a form
 * dialog, whose save callback calls the model and hands the resulting future to the dialog.
 */
#include "app/routing/views/dns/dns_server_list.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/views/result_form.h"
#include "app/routing/views/dns/dns_server_form.h"
#include "app/routing/views/dns/dns_server_views.h"
#include "app/routing/views/dns/masonry_layout.h"
#include "app/routing/views/rule_form/form_labels.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

// User servers are keyed by id, the others by position: 0 gives -1, 1 gives -2 and 2 gives -3. The
// two kinds stay apart as long as stored ids are not negative.
qint64 tileKey(const store::DnsServer& server, int position)
{
    return DnsServerListModel::isUserServer(position) ? server.id : -1 - position;
}

// A fingerprint for comparing, not for reading back. The zero byte keeps the end of the name from
// running into the serialized config.
QByteArray contentOf(const store::DnsServer& server)
{
    return server.name.toUtf8() + '\0' + QByteArray::fromStdString(server.dnsServer.SerializeAsString());
}

QString addServerTitle() { return tr2(QStringLiteral("Add DNS Server"), QStringLiteral("添加DNS服务器")); }

}  // namespace

DnsServerList::DnsServerList(store::DatabaseManagers managers, FormDialogHost host, QWidget* parent)
    : QWidget(parent), m_host(host), m_model(new DnsServerListModel(std::move(managers), this))
{
    setObjectName(QStringLiteral("dnsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* add = new QPushButton(addServerTitle(), this);
    add->setObjectName(QStringLiteral("addDnsServer"));
    add->setProperty("variant", QStringLiteral("tonal"));
    connect(add, &QPushButton::clicked, this, &DnsServerList::addServer);
    column->addWidget(add, 0, Qt::AlignLeft);
    m_error = errorLabel(this);
    m_error->setObjectName(QStringLiteral("dnsServersError"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(m_scroll);
    m_content->setObjectName(QStringLiteral("dnsServerGrid"));
    // The layout has to be in place before setWidget, or the scroll area would not show the grid.
    m_grid = new MasonryLayout(m_content);
    m_scroll->setWidget(m_content);
    column->addWidget(m_scroll, 1);

    connect(m_model, &DnsServerListModel::changed, this, &DnsServerList::rebuild);
    rebuild();
}

// The cast relies on rebuild adding nothing but DnsServerTile widgets to the grid.
QList<DnsServerTile*> DnsServerList::tiles() const
{
    QList<DnsServerTile*> list;
    for (int i = 0; i < m_grid->count(); ++i)
        list << static_cast<DnsServerTile*>(m_grid->itemAt(i)->widget());
    return list;
}

DnsServerTile* DnsServerList::newTile(int position)
{
    const store::DnsServer& server = m_model->servers().at(position);
    if (!DnsServerListModel::isUserServer(position))
        return new DnsServerTile(server, {}, {}, m_content);
    // The tile finds its server by id when tapped: places shift as others go.
    return new DnsServerTile(
        server, [this, id = server.id] { editServer(m_model->positionOfId(id)); },
        [this, id = server.id] { deleteServer(m_model->positionOfId(id)); }, m_content);
}

void DnsServerList::rebuild()
{
    const std::optional<QString>& error = m_model->loadError();
    showError(m_error,
              error ? tr2(QStringLiteral("Failed to load DNS servers: "), QStringLiteral("加载DNS服务器失败：")) + *error : QString());

    // Tiles made and shown under a hidden grid are polished and placed in one pass
    // when it shows again, not one layout request per tile.
    const bool shown = !m_content->isHidden();
    m_content->hide();
    // Deleting a layout item leaves its widget alive, so the tiles can be placed again below.
    while (QLayoutItem* item = m_grid->takeAt(0))
        delete item;
    QHash<qint64, DnsServerTile*> tiles;
    QHash<qint64, QByteArray> contents;
    const QList<store::DnsServer>& servers = m_model->servers();
    for (int i = 0; i < servers.size(); ++i) {
        const qint64 key = tileKey(servers[i], i);
        QByteArray content = contentOf(servers[i]);
        // Taking a tile out of m_tiles claims it, so what is left there after the loop belongs to
        // servers that are gone. If server 7 moves from position 5 to 4, its key and content still
        // match and the tile is kept; if it is renamed, the content differs and a new tile is
        // made.
        DnsServerTile* tile = m_tiles.take(key);
        if (tile && m_shownContent.value(key) != content) {
            delete tile;
            tile = nullptr;
        }
        if (!tile)
            tile = newTile(i);
        m_grid->addWidget(tile);
        // The grid leaves hidden items out when it places them, and a new child widget starts out
        // hidden.
        tile->show();
        tiles.insert(key, tile);
        contents.insert(key, std::move(content));
    }
    qDeleteAll(m_tiles);
    m_tiles = std::move(tiles);
    m_shownContent = std::move(contents);
    if (shown)
        m_content->show();
}

void DnsServerList::addServer()
{
    auto* form = new DnsServerForm(std::nullopt);
    FormDialogRequest request;
    request.form = form;
    request.title = addServerTitle();
    // The dialog may outlive this widget. The guard then turns the save into a failed future
    // instead of a call through a dangling pointer.
    request.save = resultFormSave<zuel::DnsServerConfig>(
        *form, [guard = QPointer<DnsServerList>(this)](const zuel::DnsServerConfig& config) -> QFuture<void> {
            if (!guard)
                return failedFuture(Error(tr2(QStringLiteral("The server list has changed"), QStringLiteral("服务器列表已改变"))));
            return guard->m_model->addServer(config);
        });
    (void)showFormDialog(m_host, std::move(request));
}

void DnsServerList::editServer(int position)
{
    // A tap looks the position up by id, so the server may have left the list by then. Default
    // servers are refused as well.
    if (!DnsServerListModel::isUserServer(position) || position >= m_model->servers().size())
        return;
    const store::DnsServer server = m_model->servers().at(position);
    auto* form = new DnsServerForm(server);
    FormDialogRequest request;
    request.form = form;
    request.title = tr2(QStringLiteral("Edit"), QStringLiteral("编辑"));
    // Captures the id rather than the position, which can shift while the form is open; the
    // position is looked up again on saving.
    request.save = resultFormSave<zuel::DnsServerConfig>(
        *form, [guard = QPointer<DnsServerList>(this), id = server.id](const zuel::DnsServerConfig& config) -> QFuture<void> {
            // The model refuses a server that went meanwhile.
            if (!guard)
                return failedFuture(Error(tr2(QStringLiteral("The server list has changed"), QStringLiteral("服务器列表已改变"))));
            return guard->m_model->editServer(guard->m_model->positionOfId(id), config);
        });
    (void)showFormDialog(m_host, std::move(request));
}

void DnsServerList::deleteServer(int position) { (void)m_model->deleteServer(position); }

}  // namespace kaliro::routing
