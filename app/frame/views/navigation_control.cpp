/*
 * Shows one checkable button per destination, styled for a drawer, rail or bar. The constructor
 * makes the buttons once, and refresh then sets their text, icon and checked state from
 * m_selected. A click leaves the selection alone and emits destinationChosen; the owner answers
 * through setSelected.
 */
#include "app/frame/views/navigation_control.h"

#include "app/base/views/theme_icons.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QToolButton>

namespace kaliro::frame {
namespace {

constexpr int kIconSize = 24;

// Glyphs and the log entry's images are drawn from the SVGs of assets/icons/navigation.
QIcon navigationIcon(const NavigationIcon& icon, const QColor& color)
{
    // Image entries carry a file name, of which only the base is used: "a/b.png" becomes "b".
    const QString name = icon.kind == NavigationIcon::Kind::image ? QFileInfo(icon.name).baseName() : icon.name;
    return themedIcon(QStringLiteral("navigation/") + name, color, kIconSize);
}

}  // namespace

NavigationControl::NavigationControl(Form form, QWidget* parent) : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("navigationControl"));
    auto* layout = new QBoxLayout(form == Form::bar ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(form == Form::drawer ? QMargins(12, 0, 12, 0) : QMargins(0, 0, 0, 0));
    layout->setSpacing(form == Form::rail ? 12 : 4);
    // Buttons are stored in this order, while button() indexes by enum value and refresh by
    // position in navigationDestinations(), so the three orders must agree.
    for (const NaviDestination destination : kNaviDestinations) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("navigationEntry"));
        button->setProperty("navigationForm", form == Form::drawer ? "drawer" : form == Form::rail ? "rail" : "bar");
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::TabFocus);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setToolButtonStyle(form == Form::drawer ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(form == Form::rail ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A click toggles a checkable button before this runs, so refresh first undoes it: with A
        // selected and B clicked, B is unchecked again until setSelected names it.
        connect(button, &QToolButton::clicked, this, [this, destination] {
            // The router decides what is selected: the click only asks.
            refresh();
            emit destinationChosen(destination);
        });
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
    refresh();
}

void NavigationControl::setSelected(std::optional<NaviDestination> destination)
{
    m_selected = destination;
    refresh();
}

QToolButton* NavigationControl::button(NaviDestination destination) const
{
    return m_buttons.at(static_cast<std::size_t>(destination));
}

void NavigationControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void NavigationControl::refresh()
{
    // The entries are fetched on each refresh so that labels follow a language change.
    const std::vector<NavigationEntry> entries = navigationDestinations();
    const QColor color = palette().color(QPalette::WindowText);
    const QColor selectedColor = palette().color(QPalette::Highlight);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const NavigationEntry& entry = entries[i];
        // An empty m_selected equals no destination, which leaves every button unchecked.
        const bool selected = m_selected == entry.destination;
        QToolButton* button = m_buttons[i];
        button->setText(entry.label);
        button->setChecked(selected);
        button->setIcon(selected ? navigationIcon(entry.selectedIcon, selectedColor) : navigationIcon(entry.icon, color));
    }
}

}  // namespace kaliro::frame
