/*
 * Shows a running drag as a picture and a landing line laid over the list, plus a fade on the
 * tile. The constructor builds them, moveTo() shifts picture and line as the pointer moves, and
 * the destructor takes them away and ends the fade. The order of the hops is not touched here.
 */
#include "app/nodes/editor/views/chain_hop_drag.h"

#include "app/nodes/editor/views/chain_hop_tile.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

#include <algorithm>

namespace kaliro::nodes::editor {

namespace {

// Elevation 6: the blur and drop of the shadow under a lifted tile.
constexpr qreal kLiftedBlur = 18;
constexpr qreal kLiftedDrop = 6;
constexpr int kLiftMs = 150;

void animate(QObject* target, const char* property, qreal to)
{
    // The shadow owns its animation, so a drag that ends within the 150 ms takes the animation
    // with it.
    auto* animation = new QPropertyAnimation(target, property, target);
    animation->setDuration(kLiftMs);
    animation->setStartValue(0.0);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

ChainHopDrag::ChainHopDrag(QWidget* list, ChainHopTile* tile, int grabbedAt)
    : m_list(list), m_tile(tile), m_grabOffset(grabbedAt - tile->y())
{
    m_lifted = new QLabel(list);
    // Taken before the fade is set below, so the picture shows the tile at full strength.
    m_lifted->setPixmap(tile->grab());
    m_lifted->setGeometry(tile->geometry());
    auto* shadow = new QGraphicsDropShadowEffect(m_lifted);
    shadow->setColor(list->palette().color(QPalette::Shadow));
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(0);
    m_lifted->setGraphicsEffect(shadow);
    animate(shadow, "blurRadius", kLiftedBlur);
    animate(shadow, "yOffset", kLiftedDrop);

    m_landing = new QFrame(list);
    m_landing->setAutoFillBackground(true);
    m_landing->setBackgroundRole(QPalette::Highlight);
    m_landing->setGeometry(tile->x(), tile->y(), tile->width(), 2);

    auto* faded = new QGraphicsOpacityEffect(tile);
    faded->setOpacity(0.35);
    tile->setGraphicsEffect(faded);

    m_landing->show();
    m_lifted->show();
    m_lifted->raise();
}

ChainHopDrag::~ChainHopDrag()
{
    delete m_lifted;
    delete m_landing;
    if (m_tile)
        m_tile->setGraphicsEffect(nullptr);
}

void ChainHopDrag::moveTo(int pointerY, int landingY)
{
    // The picture is a child of the list, so this check also covers m_list once the list is
    // destroyed.
    if (!m_lifted)
        return;
    // A tile at y 120 taken at 135 has offset 15, so a pointer at 200 puts the top at 185. The
    // inner max keeps the clamp's bounds in order when the list is lower than the tile.
    const int top = std::clamp(pointerY - m_grabOffset, 0, std::max(0, m_list->height() - m_lifted->height()));
    m_lifted->move(m_lifted->x(), top);
    m_landing->move(m_landing->x(), landingY - m_landing->height() / 2);
}

}  // namespace kaliro::nodes::editor
