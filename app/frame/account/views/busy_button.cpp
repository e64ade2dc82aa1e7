/*
 * A push button that swaps its label for a centred spinner while busy. The label is kept in
 * m_label apart from the button's text, so it can change during the busy time and come back
 * afterwards.
 */
#include "app/frame/account/views/busy_button.h"

#include "app/base/views/busy_spinner.h"

#include <QEvent>

namespace kaliro::frame {

BusyButton::BusyButton(const char* variant, int spinnerSize, int height, QWidget* parent)
    : QPushButton(parent), m_spinner(new BusySpinner(spinnerSize, this)), m_height(height)
{
    // Must precede colourSpinner(), which reads this property to choose the colour.
    setProperty("variant", QString::fromLatin1(variant));
    if (m_height > 0)
        setSizePolicy(sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    m_spinner->hide();
    colourSpinner();
}

// While busy the new label is just stored; setBusy(false) puts it on the button.
void BusyButton::setLabel(const QString& label)
{
    m_label = label;
    if (!m_busy)
        setText(label);
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The spinner takes the label's place; the button keeps the width the label gave it.
    setMinimumWidth(busy ? width() : 0);
    setText(busy ? QString() : m_label);
    m_spinner->setVisible(busy);
}

QSize BusyButton::sizeHint() const
{
    const QSize hint = QPushButton::sizeHint();
    return m_height > 0 ? QSize(hint.width(), m_height) : hint;
}

QSize BusyButton::minimumSizeHint() const
{
    const QSize hint = QPushButton::minimumSizeHint();
    return m_height > 0 ? QSize(hint.width(), m_height) : hint;
}

// A theme change arrives as a new palette, and the spinner's own palette has to be derived from it
// again.
void BusyButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourSpinner();
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

// The spinner's Highlight role gets the button's HighlightedText when the variant is "filled",
// since Highlight would vanish on a fill of that colour, and plain Highlight otherwise.
void BusyButton::colourSpinner()
{
    QPalette spinner = m_spinner->palette();
    const bool filled = property("variant").toString() == QStringLiteral("filled");
    spinner.setColor(QPalette::Highlight, palette().color(filled ? QPalette::HighlightedText : QPalette::Highlight));
    m_spinner->setPalette(spinner);
}

}  // namespace kaliro::frame
