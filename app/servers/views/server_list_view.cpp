/*
 * Shows the servers as a grid of cards that follows the table watch. Rows go from the watch
 * through setServers() into the model, and the delegate reads them back from there to paint.
 * Clicks and menu requests turn a position into a row of the same model and pass its server on.
 * The grid sits outside any layout, so an event filter on its host calls fitGrid() at each resize.
 */
#include "app/servers/views/server_list_view.h"

#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/base/views/press_and_hold.h"
#include "app/base/views/theme_icons.h"
#include "app/servers/views/server_card.h"
#include "app/servers/views/server_detail_page.h"
#include "app/servers/views/server_view_context.h"

#include <QEvent>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kaliro::servers {

// 479 gives 1, 480 gives 2, and 0 still gives 1, so callers can divide by the result.
int serverGridColumns(int availableWidth) { return std::max(1, availableWidth / 240); }

QVariant ServerListModel::data(const QModelIndex& index, int role) const
{
    // The roles carry only text; the delegate, the menu and the server page take the whole row
    // from server(), which does no range check.
    if (!index.isValid() || index.row() >= m_servers.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_servers[index.row()].name;
    if (role == Qt::ToolTipRole)
        return m_servers[index.row()].address;
    return {};
}

void ServerListModel::setServers(const QList<store::SshServer>& servers)
{
    // Another count resets the model. With the same count rows are compared by position, so two
    // swapped servers are reported as two changed rows.
    if (servers.size() != m_servers.size()) {
        beginResetModel();
        m_servers = servers;
        endResetModel();
        return;
    }
    for (int i = 0; i < servers.size(); ++i) {
        const store::SshServer& a = m_servers[i];
        const store::SshServer& b = servers[i];
        // Fields the card does not paint are compared too, since the edit form and the server page
        // get their server from this model.
        const bool same = a.id == b.id && a.name == b.name && a.address == b.address && a.country == b.country &&
                          a.storageKey == b.storageKey && a.authMethod == b.authMethod;
        if (!same) {
            m_servers[i] = b;
            emit dataChanged(index(i), index(i));
        }
    }
}

ServerCardDelegate::ServerCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

ServerCardDelegate::~ServerCardDelegate() = default;

void ServerCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cast holds only while the view is set directly on a ServerListModel; a proxy model in
    // between would break it.
    const auto* model = static_cast<const ServerListModel*>(index.model());
    // The tile has its own fixed size, so a wider or narrower grid cell changes the gap and not
    // the card.
    const QRect tile(option.rect.topLeft(), QSize(kTileWidth, kTileHeight));
    painter->setFont(option.font);
    m_painter.paint(painter, tile, model->server(index.row()), option.palette, option.state & QStyle::State_MouseOver);
}

QSize ServerCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return QSize(kTileWidth, kTileHeight); }

ServerListView::ServerListView(const ServerViewContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* add = new QPushButton(themedIcon(QStringLiteral("add"), palette().color(QPalette::ButtonText), 20),
                                tr2(QStringLiteral("Add"), QStringLiteral("添加")), this);
    add->setObjectName(QStringLiteral("addServer"));
    connect(add, &QPushButton::clicked, this, [this] { openServerForm(m_context, std::nullopt); });
    column->addWidget(add, 0, Qt::AlignLeft);

    m_model = new ServerListModel(this);
    // The grid is placed by hand inside its host, so that its width never holds the
    // page wider than the window.
    m_gridHost = new QWidget(this);
    // The host is sized by the column; its resize events are what keep the hand-placed grid
    // fitted.
    m_gridHost->installEventFilter(this);
    m_grid = new QListView(m_gridHost);
    m_grid->setObjectName(QStringLiteral("serverGrid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setWrapping(true);
    m_grid->setFlow(QListView::LeftToRight);
    // Holds because sizeHint() gives the same size for every row.
    m_grid->setUniformItemSizes(true);
    m_grid->setGridSize(
        QSize(ServerCardDelegate::kTileWidth + ServerCardDelegate::kGap, ServerCardDelegate::kTileHeight + ServerCardDelegate::kGap));
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setMouseTracking(true);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->viewport()->setAutoFillBackground(false);
    // The view does not take ownership of a delegate, so the grid is made its parent.
    m_grid->setItemDelegate(new ServerCardDelegate(m_grid));
    m_grid->setModel(m_model);
    column->addWidget(m_gridHost, 1);
    connect(m_grid, &QListView::clicked, this,
            [this](const QModelIndex& index) { openServerDetail(m_context, m_model->server(index.row())); });
    connect(m_grid, &QListView::customContextMenuRequested, this, &ServerListView::openCardMenuAt);
    // A held press opens the menu too; its release is swallowed, so the card does not open.
    new PressAndHold(m_grid->viewport(), [this](QPoint at) { openCardMenuAt(at); });

    // Members are destroyed in reverse order: the subscription goes first, then the watch, and the
    // model and the widgets after both. An error is only logged and leaves the rows as they are.
    m_watch = m_context.managers.sshServers().watch();
    m_subscription = m_watch->subscribe(
        this, [this](const QList<store::SshServer>& rows) { setServers(rows); },
        [](const store::StoreError& error) { appLogger().error(QStringLiteral("watch servers error"), error.message()); });
}

void ServerListView::setServers(const QList<store::SshServer>& servers) { m_model->setServers(servers); }

void ServerListView::openCardMenuAt(QPoint viewportPos)
{
    const QModelIndex index = m_grid->indexAt(viewportPos);
    // Off a card the index is invalid and nothing opens. The menu copies the server, so the rows
    // may change while it is open.
    if (index.isValid())
        openServerCardMenu(m_context, m_model->server(index.row()), this, m_grid->viewport()->mapToGlobal(viewportPos));
}

bool ServerListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_gridHost && event->type() == QEvent::Resize)
        fitGrid();
    // The resize is only observed, never consumed, so the host still handles it.
    return QWidget::eventFilter(watched, event);
}

void ServerListView::fitGrid()
{
    // Whole columns of 240 (a card and its gap) in the available width, left-aligned.
    // The list lays out beside room for its scroll bar; that room comes out of the
    // gaps when the width is tight, so that 480 still holds two cards.
    const int scrollBar = m_grid->verticalScrollBar()->sizeHint().width();
    const int available = m_gridHost->width();
    const int columns = serverGridColumns(available);
    const int cell = ServerCardDelegate::kTileWidth + ServerCardDelegate::kGap;
    // With a scroll bar of 15, a width of 1000 gives 4 columns and min(1000, 4 * 240 + 15) = 975;
    // a width of 480 stays 480.
    const int listWidth = std::min(available, columns * cell + scrollBar);
    // The 1 keeps a row narrower than the space beside the scroll bar, so the last card does not
    // wrap: 480 gives (480 - 15 - 1) / 2 = 232, and 975 gives 239. The lower bound keeps cards
    // from overlapping.
    const int cellWidth = std::clamp((listWidth - scrollBar - 1) / columns, ServerCardDelegate::kTileWidth, cell);
    // In a host narrower than one card and the scroll bar, the grid keeps that width and is
    // clipped by the host.
    m_grid->setGeometry(0, 0, std::max(listWidth, ServerCardDelegate::kTileWidth + scrollBar), m_gridHost->height());
    // Setting the grid size lays out the items again, so it is skipped while the cell stays the
    // same.
    if (m_grid->gridSize().width() != cellWidth)
        m_grid->setGridSize(QSize(cellWidth, ServerCardDelegate::kTileHeight + ServerCardDelegate::kGap));
}

}  // namespace kaliro::servers
