/*
 * Draws one chain node as a button and turns mouse input into two signals: a short left click asks
 * for a replacement, while a press held past the platform's press-and-hold interval, or a context
 * menu event, asks for deletion. The constructor settles the look once, from the node or its
 * absence, and afterwards setMenuOpen changes just the arrow. The press handler clears m_held and
 * starts the timer, the timeout sets m_held, and the release handler reads it to tell the two
 * gestures apart.
 */
#include "app/nodes/selectors/views/node_chain_chip.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/node_list/node_labels.h"
#include "app/nodes/selectors/views/selector_icons.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyleHints>

namespace kaliro::nodes::selectors {
namespace {

constexpr int kHeight = 32;
constexpr int kIconSize = 18;
constexpr int kNameWidth = 160;

QLabel* iconLabel(const QPixmap& pixmap, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    // The label lies on top of the button, so mouse events have to pass through it, or that part
    // of the chip would not react to a press.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

NodeChainChip::NodeChainChip(const std::optional<store::OutboundHandler>& node, const QPixmap& flag,
                             std::unique_ptr<SingleShotTimer> holdTimer, QWidget* parent)
    : QPushButton(parent), m_name(new QLabel(this)), m_arrow(new QLabel(this)), m_holdTimer(std::move(holdTimer))
{
    setProperty("variant", QStringLiteral("chip"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 6, 0);
    row->setSpacing(6);

    m_name->setTextFormat(Qt::PlainText);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (node) {
        row->addWidget(iconLabel(flag, this));
        const QString name = nodeName(*node);
        // A name wider than 160 pixels ends in an ellipsis and goes whole into the tooltip;
        // nodeText() then returns the shortened form.
        m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideRight, kNameWidth));
        if (m_name->text() != name)
            setToolTip(name);
    } else {
        m_name->setText(tr2(QStringLiteral("Deleted Node"), QStringLiteral("已删除的节点")));
        m_name->setProperty("textStyle", QStringLiteral("error"));
        // The style sheet gives the error text its colour; the icon takes the same.
        m_name->ensurePolished();
        row->addWidget(iconLabel(themedIcon(icons::error, m_name->palette().color(QPalette::WindowText), kIconSize)
                                     .pixmap(kIconSize, kIconSize),
                                 this));
    }
    row->addWidget(m_name);
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_arrow);
    setMenuOpen(false);

    // Runs while the mouse button is still down, so the chip is drawn as released here and m_held
    // tells the coming release to do nothing more.
    m_holdTimer->setOnTimeout([this] {
        m_held = true;
        setDown(false);
        emit deleteRequested();
    });
    connect(this, &QPushButton::clicked, this, &NodeChainChip::replaceRequested);
}

void NodeChainChip::setMenuOpen(bool open)
{
    const QIcon arrow = themedIcon(open ? icons::expandLess : icons::expandMore, palette().color(QPalette::PlaceholderText), kIconSize);
    m_arrow->setPixmap(arrow.pixmap(kIconSize, kIconSize));
}

QString NodeChainChip::nodeText() const { return m_name->text(); }

// The button's own text and icon are empty, since labels in the layout show them, so the width
// comes from the layout and not from QPushButton's hint.
QSize NodeChainChip::sizeHint() const
{
    return QSize(layout()->sizeHint().width(), kHeight);
}

void NodeChainChip::mousePressEvent(QMouseEvent* event)
{
    m_held = false;
    if (event->button() == Qt::LeftButton)
        m_holdTimer->start(std::chrono::milliseconds(QGuiApplication::styleHints()->mousePressAndHoldInterval()));
    QPushButton::mousePressEvent(event);
}

void NodeChainChip::mouseReleaseEvent(QMouseEvent* event)
{
    // A release before the timeout cancels the long press. After the timeout the event stops here,
    // so that no click follows and the replace menu is not asked for on top of the delete menu.
    m_holdTimer->stop();
    if (m_held) {
        m_held = false;
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

void NodeChainChip::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    emit deleteRequested();
}

}  // namespace kaliro::nodes::selectors
