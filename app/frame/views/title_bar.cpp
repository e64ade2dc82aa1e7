/*
 * Builds the three window buttons and ties them to the window frame. Clicks only call the frame;
 * its stateChanged signal then leads to updateIcons, so the maximise button follows the frame's
 * state and not the click. Icons are drawn in the palette's text colour and made again when the
 * palette changes. The frame is held by a QPointer, so a click after it is destroyed does nothing.
 */
#include "app/frame/views/title_bar.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/frame/views/system_tray_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace kaliro::frame {
namespace {
QToolButton* windowButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("titleBarButton"));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    // A click leaves the keyboard focus in the page, and Tab skips the button.
    button->setFocusPolicy(Qt::NoFocus);
    // A widget without a cursor of its own takes its parent's, so this keeps any other cursor set
    // on the window off the buttons.
    button->setCursor(Qt::ArrowCursor);
    return button;
}
}  // namespace

bool TitleBar::defaultTrayAvailable() { return SystemTrayIcon::available(); }

TitleBar::TitleBar(WindowFrame& window, QWidget* parent, std::function<bool()> trayAvailable)
    : QWidget(parent), m_window(&window), m_minimize(windowButton(this)), m_maximize(windowButton(this)), m_close(windowButton(this))
{
    setObjectName(QStringLiteral("titleBar"));
    // The three buttons share one object name; this property lets a style sheet pick out the close
    // button.
    m_close->setProperty("closeButton", true);
    m_minimize->setToolTip(tr2(QStringLiteral("Minimize"), QStringLiteral("最小化")));
    m_close->setToolTip(tr2(QStringLiteral("Close"), QStringLiteral("关闭")));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_minimize);
    layout->addWidget(m_maximize);
    layout->addWidget(m_close);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(m_minimize, &QToolButton::clicked, this, [this] {
        if (m_window)
            m_window->minimize();
    });
    connect(m_maximize, &QToolButton::clicked, this, [this] {
        if (m_window)
            m_window->toggleMaximize();
    });
    // The tray is asked about at each click, not once here, so close follows a tray that appears
    // or goes while the program runs. The function must not be empty.
    connect(m_close, &QToolButton::clicked, this, [this, trayAvailable = std::move(trayAvailable)] {
        if (!m_window)
            return;
        if (trayAvailable())
            m_window->hide();
        else
            m_window->window()->close();
    });
    connect(&window, &WindowFrame::stateChanged, this, &TitleBar::updateIcons);
    // No state change has been signalled yet, so the first icons and the maximise tooltip are set
    // here.
    updateIcons();
}

void TitleBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcons();
}

void TitleBar::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden or minimised from a button under the pointer, the window gets no leave
    // event: the button would come back in its hover colour (the close button red)
    // wherever the pointer is by then. The next move over it sets it again.
    for (QToolButton* button : {m_minimize, m_maximize, m_close}) {
        if (!button->testAttribute(Qt::WA_UnderMouse))
            continue;
        // Styles take the hover look from this attribute. Clearing it does not repaint the button,
        // so an update has to follow.
        button->setAttribute(Qt::WA_UnderMouse, false);
        button->update();
    }
}

void TitleBar::updateIcons()
{
    const QColor color = palette().color(QPalette::WindowText);
    // Without a frame the button shows the maximise form.
    const bool maximized = m_window && m_window->isMaximized();
    m_minimize->setIcon(themedIcon(QStringLiteral("minimize"), color));
    m_maximize->setIcon(themedIcon(maximized ? QStringLiteral("restore") : QStringLiteral("maximize"), color));
    m_maximize->setToolTip(maximized ? tr2(QStringLiteral("Restore"), QStringLiteral("还原"))
                                     : tr2(QStringLiteral("Maximize"), QStringLiteral("最大化")));
    m_maximize->setProperty("windowMaximized", maximized);
    m_close->setIcon(themedIcon(QStringLiteral("close"), color));
}

}  // namespace kaliro::frame
