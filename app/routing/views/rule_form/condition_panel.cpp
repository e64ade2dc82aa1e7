/*
 * Stacks a clickable header over a body and opens or closes the body by animating its maximum
 * height. A click changes nothing here: it calls the owner's callback, and the owner answers
 * through setOpen(). The body starts with a maximum height of 0, which matches the initial closed
 * state.
 */
#include "app/routing/views/rule_form/condition_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStyle>
#include <QVBoxLayout>

namespace kaliro::routing {

ConditionPanel::ConditionPanel(const QString& title, QWidget* body, std::function<void()> toggled, QWidget* parent)
    : QWidget(parent), m_header(new QWidget(this)), m_title(new QLabel(title, m_header)), m_arrow(new QLabel(m_header)), m_body(body),
      m_animation(new QPropertyAnimation(body, "maximumHeight", this)), m_toggled(std::move(toggled))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header->setObjectName(QStringLiteral("conditionPanelHeader"));
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->installEventFilter(this);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(4, 10, 4, 10);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setProperty("textStyle", QStringLiteral("cardTitle"));
    headerRow->addWidget(m_title, 1);
    headerRow->addWidget(m_arrow);
    column->addWidget(m_header);
    body->setParent(this);
    body->setMaximumHeight(0);
    column->addWidget(body);
    m_animation->setDuration(200);
    m_arrow->setText(QStringLiteral("▾"));
}

bool ConditionPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Clicks on the title or arrow arrive here too, since a plain QLabel ignores mouse events and
    // Qt passes them on to the header.
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (m_toggled)
            m_toggled();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing when the state is unchanged, so the owner may call it on every redraw without
// restarting the animation. The old finished handler has to go first: left from an opening, it
// would lift the height limit at the end of the next closing and show the body again.
void ConditionPanel::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    m_arrow->setText(open ? QStringLiteral("▴") : QStringLiteral("▾"));
    m_animation->stop();
    // An open body has no real limit, so closing starts from its actual height, say 180 to 0. If a
    // running animation was stopped at 90, the maximum is 90 and the way back starts there without
    // a jump.
    m_animation->setStartValue(m_body->maximumHeight() == QWIDGETSIZE_MAX ? m_body->height() : m_body->maximumHeight());
    m_animation->setEndValue(open ? m_body->sizeHint().height() : 0);
    // Open, the body grows with its content again once the animation is done.
    disconnect(m_animation, &QPropertyAnimation::finished, this, nullptr);
    if (open)
        connect(m_animation, &QPropertyAnimation::finished, this, [this] { m_body->setMaximumHeight(QWIDGETSIZE_MAX); });
    m_animation->start();
}

void ConditionPanel::setHighlighted(bool highlighted)
{
    const QColor colour = palette().color(highlighted ? QPalette::Highlight : QPalette::WindowText);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

}  // namespace kaliro::routing
