/*
 * Shows a ChainFields as a scrolling column of hop tiles with add buttons between them. Inserting,
 * moving and removing change m_fields and then call redraw(), which reuses the tiles in m_tiles,
 * keyed by hop address, and lays them out in the order of m_fields. A drag runs from startDrag()
 * through dragTo() to drop(), which turns the pointer's height into a position for moveHop().
 * Tiles refer to hops held by m_fields, so a tile has to be deleted before its hop.
 */
#include "app/nodes/editor/views/chain_editor.h"

#include "app/base/localization.h"
#include "app/base/views/message_bar_host.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/editor/views/chain_hop_drag.h"
#include "app/nodes/editor/views/chain_hop_tile.h"
#include "app/nodes/editor/views/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kaliro::nodes::editor {

namespace {

// As wide as an open hop's tile: the node form's 400, its margin of 8 and the tile's edge.
constexpr int kColumnWidth = 426;
// Applied on both sides, so the content is at least 426 + 2 * 4 = 434 wide.
constexpr int kColumnMargin = 4;
// The icon column that the end rows, the add buttons and the tiles' delete buttons share.
constexpr int kAxisWidth = 40;

QWidget* endRow(const QString& icon, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* picture = new QLabel(row);
    picture->setFixedSize(kAxisWidth, 32);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(themedIcon(icon, parent->palette().color(QPalette::WindowText), 24).pixmap(24, 24));
    auto* label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", "subtitle");
    line->addWidget(picture);
    line->addWidget(label, 1);
    return row;
}

}  // namespace

ChainEditor::ChainEditor(const zuel::ChainHandlerConfig* stored, HopSource source, QWidget* parent)
    : QWidget(parent),
      m_fields(std::make_unique<ChainFields>(stored)),
      m_source(std::move(source)),
      m_bar(new MessageBarHost(this)),
      m_barQueue(
          [this](std::chrono::milliseconds duration, std::function<void()> expire) {
              // With the editor as its context, the timer does not fire once the editor is gone.
              QTimer::singleShot(duration, this, std::move(expire));
          },
          [this](const std::optional<MessageBarQueue::Bar>& bar) { m_bar->showBar(bar); })
{
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll = scroll;
    m_content = new QWidget(scroll);
    // Opening a hop never widens the column beyond what the view was laid out for.
    m_content->setMinimumWidth(kColumnWidth + 2 * kColumnMargin);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(kColumnMargin, 8, kColumnMargin, 16);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_name = new TextField(tr2(QStringLiteral("Name"), QStringLiteral("名称")), m_fields->name, {}, m_content);
    m_name->setMaximumWidth(kColumnWidth);
    column->addWidget(m_name);
    column->addSpacing(16);
    column->addWidget(endRow(QStringLiteral("chain/devices"), tr2(QStringLiteral("Your Devices"), QStringLiteral("你的设备")), m_content));
    // The first add button sits in m_content, not in m_list, so it stays visible when redraw()
    // hides an empty list.
    m_inserters.push_back(makeInserter(0, m_content));
    column->addWidget(m_inserters.front());

    m_list = new QWidget(m_content);
    m_list->setMaximumWidth(kColumnWidth);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    column->addWidget(m_list);
    column->addWidget(endRow(QStringLiteral("chain/destination"), tr2(QStringLiteral("Destination"), QStringLiteral("目的地")), m_content));
    column->addStretch(1);
    scroll->setWidget(m_content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    redraw();
    // The bar was created before the scroll area, which would otherwise cover it.
    m_bar->raise();
}

ChainEditor::~ChainEditor()
{
    // The widgets edit the chain's fields: they go first.
    m_drag.reset();
    // Left to ~QWidget, the content would be deleted only after the members, m_fields among them,
    // were gone.
    delete m_content;
}

QSize ChainEditor::minimumSizeHint() const
{
    // Room for the scroll bar is added because the column cannot scroll sideways when the bar
    // takes its share of the width.
    return {m_content->minimumWidth() + m_scroll->verticalScrollBar()->sizeHint().width(), 240};
}

QSize ChainEditor::sizeHint() const
{
    return {minimumSizeHint().width(), 560};
}

zuel::ChainHandlerConfig ChainEditor::buildConfig()
{
    return m_fields->buildConfig([this](const ChainHop& hop, const FieldErrors& errors) { showChecked(hop, errors); });
}

std::optional<zuel::ChainHandlerConfig> ChainEditor::trySave()
{
    auto saved = m_fields->save([this](const ChainHop& hop, const FieldErrors& errors) { showChecked(hop, errors); });
    if (auto* chain = std::get_if<zuel::ChainHandlerConfig>(&saved))
        return std::move(*chain);
    // The variant holds either the chain or the reason it was refused, so a QString is certain
    // here.
    m_barQueue.show(std::get<QString>(saved), std::chrono::seconds(4));
    return std::nullopt;
}

void ChainEditor::moveHop(int from, int to)
{
    m_fields->move(from, to);
    redraw();
}

QList<ChainHopTile*> ChainEditor::tiles() const
{
    QList<ChainHopTile*> shown;
    // at() throws for a hop without a tile, so this relies on redraw() having run after the last
    // insertion.
    for (int i = 0; i < m_fields->size(); ++i)
        shown.append(m_tiles.at(&m_fields->hop(i)));
    return shown;
}

QString ChainEditor::messageBarText() const
{
    return m_bar->text();
}

ChainHopInserter* ChainEditor::makeInserter(int position, QWidget* parent)
{
    auto* inserter = new ChainHopInserter(position, m_source, parent);
    inserter->setFixedWidth(kAxisWidth);
    connect(inserter, &ChainHopInserter::newNodeChosen, this, [this](int at) { insertHop(at, std::nullopt); });
    connect(inserter, &ChainHopInserter::nodeChosen, this,
            [this](int at, const zuel::OutboundHandlerConfig& config) { insertHop(at, config); });
    return inserter;
}

ChainHopTile* ChainEditor::makeTile(ChainHop& hop)
{
    auto* tile = new ChainHopTile(hop, m_list);
    // Queued: the tile goes after its delete button's click has been handled.
    connect(tile, &ChainHopTile::removeRequested, this, [this, tile = QPointer(tile)] {
        // Two quick clicks can queue two removals; by the second one the tile is gone and the
        // pointer is null.
        if (tile)
            removeHop(tile);
    }, Qt::QueuedConnection);
    // The plain pointer is enough here, since the tile is itself the sender of the signal.
    connect(tile, &ChainHopTile::dragStarted, this, [this, tile](const QPoint& at) { startDrag(tile, at); });
    connect(tile, &ChainHopTile::dragMoved, this, &ChainEditor::dragTo);
    connect(tile, &ChainHopTile::dragFinished, this, &ChainEditor::drop);
    return tile;
}

void ChainEditor::insertHop(int position, std::optional<zuel::OutboundHandlerConfig> config)
{
    m_fields->insert(position, std::move(config));
    redraw();
}

void ChainEditor::removeHop(ChainHopTile* tile)
{
    // A drag of this tile must end before the tile is deleted.
    if (m_drag && m_drag->tile() == tile)
        m_drag.reset();
    // Index and map key are both read through the tile, so they come before its deletion. The
    // erase is needed because a later hop may get the same address, and redraw() would then find
    // the deleted tile under it.
    const int index = m_fields->indexOf(tile->hop());
    m_tiles.erase(&tile->hop());
    delete tile;
    m_fields->remove(index);
    redraw();
}

void ChainEditor::showChecked(const ChainHop& hop, const FieldErrors& errors)
{
    // A hop without a tile is passed over, as there is nowhere to show its errors.
    if (const auto found = m_tiles.find(&hop); found != m_tiles.end())
        found->second->showErrors(errors);
}

void ChainEditor::redraw()
{
    // Deleting a layout item leaves its widget alive, so the tiles and add buttons can be added
    // again below.
    while (QLayoutItem* item = m_listLayout->takeAt(0))
        delete item;
    const int count = m_fields->size();
    // There is one more add button than hops: three hops need positions 0 to 3. Buttons are added
    // and dropped only at the end, so each one's index stays equal to the position it was made
    // with.
    while (int(m_inserters.size()) < count + 1)
        m_inserters.push_back(makeInserter(int(m_inserters.size()), m_list));
    while (int(m_inserters.size()) > count + 1) {
        // deleteLater() waits for the event loop, so the button is hidden now instead of lingering
        // outside the layout.
        m_inserters.back()->hide();
        m_inserters.back()->deleteLater();
        m_inserters.pop_back();
    }
    for (int i = 0; i < count; ++i) {
        ChainHop& hop = m_fields->hop(i);
        // The lookup creates a null entry for a new hop, and the reference lets the new tile fill
        // it. Keying by address requires that a hop stays at the same address while others are
        // inserted or moved.
        ChainHopTile*& tile = m_tiles[&hop];
        if (!tile)
            tile = makeTile(hop);
        m_listLayout->addWidget(tile);
        m_listLayout->addWidget(m_inserters[std::size_t(i) + 1], 0, Qt::AlignLeft);
    }
    m_list->setVisible(count > 0);
}

void ChainEditor::startDrag(ChainHopTile* tile, const QPoint& globalPos)
{
    // Pointer positions arrive in global coordinates and are converted to the list's, in which the
    // tiles' geometry is given.
    m_drag = std::make_unique<ChainHopDrag>(m_list, tile, m_list->mapFromGlobal(globalPos).y());
    dragTo(globalPos);
}

void ChainEditor::dragTo(const QPoint& globalPos)
{
    // Moves may still arrive after removeHop() has ended the drag.
    if (!m_drag)
        return;
    const int y = m_list->mapFromGlobal(globalPos).y();
    m_drag->moveTo(y, landingY(dropPosition(y)));
}

void ChainEditor::drop(const QPoint& globalPos)
{
    if (!m_drag || !m_drag->tile())
        return;
    // The hop is reached through the drag, so its index is read before the reset. The drop
    // position is worked out before moveHop() runs, while the tiles still have their old layout.
    const int from = m_fields->indexOf(m_drag->tile()->hop());
    m_drag.reset();
    moveHop(from, dropPosition(m_list->mapFromGlobal(globalPos).y()));
}

int ChainEditor::dropPosition(int y) const
{
    int position = 0;
    // Tiles come from top to bottom, so the last one with its middle above y decides. With middles
    // at 20, 60 and 100, y = 70 gives 2, y = 10 gives 0 and y = 120 gives 3.
    const QList<ChainHopTile*> shown = tiles();
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i]->geometry().center().y() < y)
            position = i + 1;
    }
    return position;
}

int ChainEditor::landingY(int position) const
{
    // The middle of the add button at that position; the first sits above the list.
    if (position == 0)
        return 0;
    // Buttons from position 1 on are children of m_list, so their geometry is already in the
    // list's coordinates. The first one's is relative to m_content, hence the list's top edge for
    // position 0.
    return m_inserters.at(std::size_t(position))->geometry().center().y();
}

}  // namespace kaliro::nodes::editor
