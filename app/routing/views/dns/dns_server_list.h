#pragma once

#include "app/base/views/form_dialog.h"
#include "app/routing/control/dns_server_list_model.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace kaliro::routing {

class DnsServerTile;
class MasonryLayout;

// The DNS section of the routing page: "Add DNS Server" and the servers in a masonry
// grid, the three defaults first (neither editable nor deletable), then the user's,
// which open for editing when tapped and carry a delete button. The servers' forms
// close only once their server is stored; a refused name or a failed write keeps the
// form open with its input. A failed read shows its error above the defaults.
class DnsServerList : public QWidget {
    Q_OBJECT
public:
    DnsServerList(store::DatabaseManagers managers, FormDialogHost host, QWidget* parent = nullptr);

    DnsServerListModel& model() const { return *m_model; }
    // The tiles in list order.
    QList<DnsServerTile*> tiles() const;
    MasonryLayout& grid() const { return *m_grid; }

    void addServer();
    void editServer(int position);
    void deleteServer(int position);

private:
    // Shows the model's servers, keeping the tiles of servers that did not change.
    void rebuild();
    DnsServerTile* newTile(int position);

    FormDialogHost m_host;
    DnsServerListModel* m_model;
    QLabel* m_error;
    QScrollArea* m_scroll;
    QWidget* m_content;
    MasonryLayout* m_grid;
    // By id for the user's servers; the defaults' tiles under ids -1 to -3.
    QHash<qint64, DnsServerTile*> m_tiles;
    QHash<qint64, QByteArray> m_shownContent;
};

}  // namespace kaliro::routing
