/*
 * Sets up the window frame, tray host, message bar with its notifier and resize grips, then runs
 * applySettings(), which later preference changes run again. Language and theme are set before
 * buildPage(), because what it builds takes icon colours at creation. The page goes into the tray
 * host, whose own start waits for startShell().
 */
#include "app/frame/views/root_view.h"

#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/base/views/message_bar_host.h"
#include "app/base/views/theme.h"
#include "app/base/views/theme_icons.h"
#include "app/base/views/widget_notifier.h"
#include "app/frame/views/drag_area.h"
#include "app/frame/views/resize_grips.h"
#include "app/frame/views/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace kaliro {
namespace {
constexpr int kStripHeight = 48;
}

// The parent must not be null: its top-level window is the one the frame is made for.
RootView::RootView(QWidget* parent) : QWidget(parent), m_window(std::make_unique<frame::WindowFrame>(parent->window()))
{
    setObjectName(QStringLiteral("rootView"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_host = new frame::WindowTrayHost(*m_window, this);
    layout->addWidget(m_host, 1);
    m_messageBar = new MessageBarHost(this);
    m_notifier = std::make_unique<WidgetNotifier>(m_messageBar);
    new frame::ResizeGrips(*m_window, this);
    // Comes last, since buildPage() uses both m_host and m_messageBar.
    applySettings();
}

RootView::~RootView()
{
    // The tray host refers to the window frame, which goes before the child widgets.
    delete m_host;
}

void RootView::startShell(frame::ShellDependencies dependencies, std::unique_ptr<frame::TrayIconFacility> tray)
{
    m_host->start(std::move(dependencies), std::move(tray));
}

void RootView::applySettings()
{
    const PreferenceStore* prefs = preferenceStore();
    // Without a preference store no language counts as chosen, and appLanguage() is given the
    // system locale's name beside it.
    const std::optional<Language> chosen = prefs ? prefs->language() : std::nullopt;
    setCurrentLocalizations(AppLocalizations{appLanguage(chosen, QLocale::system().name())});
    // During construction the view is not visible yet, so null is passed instead of the window.
    applyTheme(themeFor(prefs ? prefs->themeMode() : ThemeMode::system, chosen), isVisible() ? window() : nullptr);
    buildPage();
    if (m_host->state())
        m_host->state()->refreshMenu();
}

void RootView::buildPage()
{
    // Null on the first build, where delete does nothing. Deleting the old strip also takes its
    // title bar and layout item with it.
    delete m_strip;
    m_strip = new frame::DragArea(*m_window, this);
    m_strip->setObjectName(QStringLiteral("dragStrip"));
    m_strip->setAttribute(Qt::WA_StyledBackground);
    m_strip->setFixedHeight(kStripHeight);
    auto* stripLayout = new QHBoxLayout(m_strip);
    stripLayout->setContentsMargins(12, 0, 8, 0);
    stripLayout->addStretch(1);
    stripLayout->addWidget(new frame::TitleBar(*m_window, m_strip));
    // The tray host is already in the layout, so the strip is inserted at index 0 to stand above
    // it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_strip);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("homePage"));
    auto* pageLayout = new QVBoxLayout(page);
    // The bottom margin equals the strip's height, to balance the strip above the page.
    pageLayout->setContentsMargins(24, 0, 24, kStripHeight);
    pageLayout->setSpacing(16);
    auto* logo = new QLabel(page);
    logo->setPixmap(themedIcon(QStringLiteral("logo"), palette().color(QPalette::WindowText), 88).pixmap(88, 88));
    auto* name = new QLabel(QStringLiteral("Kaliro"), page);
    name->setObjectName(QStringLiteral("applicationName"));
    name->setProperty("textStyle", QStringLiteral("display"));
    name->setAlignment(Qt::AlignCenter);
    pageLayout->addStretch(1);
    pageLayout->addWidget(logo, 0, Qt::AlignHCenter);
    pageLayout->addWidget(name);
    pageLayout->addStretch(1);
    m_host->setContent(page);
    // The new strip was stacked on top as the latest child, so the message bar has to be raised
    // over it after each build.
    m_messageBar->raise();
}

}  // namespace kaliro
