/*
 * Keeps the pages in m_pages, bottom first, beside QStackedWidget's own list, so that the order of
 * opening decides which page shows next.
 */
#include "app/frame/settings/views/settings_navigator.h"

#include <algorithm>

namespace kaliro::frame {

SettingsNavigator::SettingsNavigator(std::function<void()> onRootRemoved, QWidget* parent)
    : QStackedWidget(parent), m_onRootRemoved(std::move(onRootRemoved))
{
    setObjectName(QStringLiteral("settingsNavigator"));
}

void SettingsNavigator::pushPage(QWidget* page)
{
    addWidget(page);
    m_pages.push_back(page);
    setCurrentWidget(page);
}

void SettingsNavigator::removePage(QWidget* page)
{
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    if (found == m_pages.end())
        return;
    // Worked out before the erase, which invalidates the iterator.
    const bool root = found == m_pages.begin();
    m_pages.erase(found);
    removeWidget(page);
    // The page's own button may be what asked: it goes once that click is over.
    page->deleteLater();
    if (QWidget* shown = top())
        setCurrentWidget(shown);
    // Runs last, so the callback finds the page already off the stack.
    if (root && m_onRootRemoved)
        m_onRootRemoved();
}

}  // namespace kaliro::frame
