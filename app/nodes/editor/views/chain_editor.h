#pragma once

#include "app/base/views/message_bar_queue.h"
#include "app/nodes/editor/chain_fields.h"
#include "app/nodes/editor/views/chain_hop_inserter.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace kaliro {
class MessageBarHost;
}

namespace kaliro::nodes::editor {

class ChainHopDrag;
class ChainHopTile;
class TextField;

// The chain's name and its hops from "Your Devices" to "Destination", in a scrolling
// column: hops are inserted by the add buttons between them, opened to edit, deleted
// and reordered by dragging. Save's reasons for staying open show in the editor's own
// message bar, which a dialog does not cover.
class ChainEditor final : public QWidget {
    Q_OBJECT
public:
    // `stored`: the chain being edited; none for a new one.
    ChainEditor(const zuel::ChainHandlerConfig* stored, HopSource source, QWidget* parent = nullptr);
    ~ChainEditor() override;

    // As wide as an open hop needs; the column scrolls vertically.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // The chain as shown; open hops run their checks, their messages show under their
    // fields. Throws ChainConfigError when a hop cannot be saved.
    zuel::ChainHandlerConfig buildConfig();
    // The chain when it builds and has at least two hops; otherwise none, with the
    // reason in the message bar.
    std::optional<zuel::ChainHandlerConfig> trySave();

    TextField* nameField() const { return m_name; }
    // The tiles in screen order.
    QList<ChainHopTile*> tiles() const;
    // The add button for `position` (0: next to "Your Devices").
    ChainHopInserter* inserter(int position) const { return m_inserters.at(std::size_t(position)); }
    QString messageBarText() const;

private:
    ChainHopInserter* makeInserter(int position, QWidget* parent);
    ChainHopTile* makeTile(ChainHop& hop);
    void insertHop(int position, std::optional<zuel::OutboundHandlerConfig> config);
    void removeHop(ChainHopTile* tile);
    void moveHop(int from, int to);
    void showChecked(const ChainHop& hop, const FieldErrors& errors);
    void redraw();

    void startDrag(ChainHopTile* tile, const QPoint& globalPos);
    void dragTo(const QPoint& globalPos);
    void drop(const QPoint& globalPos);
    // The list's drop position for a pointer at `y` in the list: the number of tiles
    // whose middle is above it.
    int dropPosition(int y) const;
    int landingY(int position) const;

    std::unique_ptr<ChainFields> m_fields;
    HopSource m_source;
    QScrollArea* m_scroll;
    QWidget* m_content;
    TextField* m_name;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    // One per insertion position: the first above the list, then one after each tile.
    std::vector<ChainHopInserter*> m_inserters;
    std::map<const ChainHop*, ChainHopTile*> m_tiles;
    std::unique_ptr<ChainHopDrag> m_drag;
    MessageBarHost* m_bar;
    MessageBarQueue m_barQueue;
};

}  // namespace kaliro::nodes::editor
