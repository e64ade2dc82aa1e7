#pragma once

#include "app/base/replay_stream.h"
#include "app/servers/views/server_card.h"
#include "app/store/watch.h"
#include "app/store/rows.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>
#include <optional>

class QListView;

namespace kaliro::servers {

struct ServerViewContext;

// Columns of the server grid in an available width: one per 240, at least one.
int serverGridColumns(int availableWidth);

// The servers of the table watch, in store order.
class ServerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_servers.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    // Replaces the rows; an unchanged row is not redrawn.
    void setServers(const QList<store::SshServer>& servers);
    const store::SshServer& server(int row) const { return m_servers[row]; }

private:
    QList<store::SshServer> m_servers;
};

// Paints each row as its card.
class ServerCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ServerCardDelegate(QObject* parent = nullptr);
    ~ServerCardDelegate() override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kTileWidth = 230;
    static constexpr int kTileHeight = 64;
    static constexpr int kGap = 10;

private:
    mutable ServerCardPainter m_painter;
};

// "Add" and the grid of server cards; a card opens its server page, its menu (a
// secondary click or a held press) edits or deletes it. Follows the table while shown.
class ServerListView : public QWidget {
    Q_OBJECT
public:
    explicit ServerListView(const ServerViewContext& context, QWidget* parent = nullptr);

    // The rows as the watch delivered them (benchmarks and tools set them directly).
    void setServers(const QList<store::SshServer>& servers);
    QListView* grid() const { return m_grid; }
    ServerListModel* model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitGrid();
    // The menu of the card under the viewport position, if any.
    void openCardMenuAt(QPoint viewportPos);

    const ServerViewContext& m_context;
    ServerListModel* m_model;
    QWidget* m_gridHost;
    QListView* m_grid;
    std::optional<store::Watch<store::SshServer>> m_watch;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::servers
