/*
 * Stacks a label, a line edit and an error text in a column, and keeps typed text from running
 * under a control laid over the edit's end. setTrailing lays that control out inside the edit and
 * watches it with an event filter, so makeRoomForTrailing measures it again when its size changes.
 * The error label's hidden flag is the error state itself: setError writes it and error() reads it
 * back.
 */
#include "app/frame/account/views/outlined_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kaliro::frame {

OutlinedField::OutlinedField(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_edit(new QLineEdit(this)), m_error(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setProperty("textStyle", QStringLiteral("subtitle"));
    m_label->setBuddy(m_edit);
    column->addWidget(m_label);
    // Only the corners differ from the theme's fields; the colours stay the theme's.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 4px; min-height: 26px; }"));
    column->addWidget(m_edit);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setProperty("textStyle", QStringLiteral("error"));
    m_error->hide();
    column->addWidget(m_error);
}

void OutlinedField::setTrailing(QWidget* control)
{
    m_trailing = control;
    auto* row = new QHBoxLayout(m_edit);
    row->setContentsMargins(0, 0, 4, 0);
    row->addStretch(1);
    row->addWidget(control, 0, Qt::AlignVCenter);
    control->installEventFilter(this);
    makeRoomForTrailing();
}

bool OutlinedField::eventFilter(QObject* watched, QEvent* event)
{
    // The control changes its width (Send, its spinner, the countdown): the text keeps
    // clear of it.
    if (watched == m_trailing && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        makeRoomForTrailing();
    return QWidget::eventFilter(watched, event);
}

void OutlinedField::makeRoomForTrailing()
{
    // Needs m_trailing to be set. A control 60 wide gives a margin of 64, the extra 4 matching the
    // row's right margin.
    m_edit->setTextMargins(0, 0, m_trailing->sizeHint().width() + 4, 0);
}

void OutlinedField::setError(const std::optional<QString>& text)
{
    m_error->setText(text.value_or(QString()));
    m_error->setVisible(text.has_value());
}

std::optional<QString> OutlinedField::error() const
{
    // isHidden() asks about the label's own flag, so an error set before the window is shown still
    // reads back, where isVisible() would say false.
    if (m_error->isHidden())
        return std::nullopt;
    return m_error->text();
}

}  // namespace kaliro::frame
