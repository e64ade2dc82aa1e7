#pragma once

#include <QPointer>

class QFrame;
class QLabel;
class QWidget;

namespace kaliro::nodes::editor {

class ChainHopTile;

// What the hop list shows while a hop is dragged: the tile lifted from its place as
// a picture that follows the pointer, its shadow growing to elevation 6, the tile
// itself faded where it was, and a line where it would land. All of it goes when the
// drag object goes.
class ChainHopDrag {
public:
    // `grabbedAt`: where the pointer took the tile, in `list` coordinates.
    ChainHopDrag(QWidget* list, ChainHopTile* tile, int grabbedAt);
    ~ChainHopDrag();
    ChainHopDrag(const ChainHopDrag&) = delete;
    ChainHopDrag& operator=(const ChainHopDrag&) = delete;

    ChainHopTile* tile() const { return m_tile; }
    // `pointerY` and `landingY` in `list` coordinates.
    void moveTo(int pointerY, int landingY);

private:
    QWidget* m_list;
    QPointer<ChainHopTile> m_tile;
    int m_grabOffset;
    QPointer<QLabel> m_lifted;
    QPointer<QFrame> m_landing;
};

}  // namespace kaliro::nodes::editor
