/*
 * Turns a navigator's entries into stacked widgets: the prefix shared with the old stack keeps its
 * widgets, the rest is dropped from the top and made anew.
 */
#include "app/frame/views/page_stack.h"

#include "app/frame/views/placeholder_page.h"

namespace kaliro::frame {

PageStack::PageStack(const ShellViewFactories& factories, bool standalone, std::function<void()> onBack, QWidget* parent)
    : QStackedWidget(parent), m_factories(factories), m_standalone(standalone), m_onBack(std::move(onBack))
{
}

void PageStack::setEntries(const std::vector<StackEntry>& entries)
{
    std::size_t kept = 0;
    // Going from A, B, C to A, D, C keeps only A: C and B are removed, then D and a fresh C are
    // made.
    while (kept < entries.size() && kept < m_pages.size() && m_pages[kept].first == entries[kept])
        ++kept;
    while (m_pages.size() > kept) {
        QWidget* page = m_pages.back().second;
        m_pages.pop_back();
        removeWidget(page);
        // The page may be the one whose action asked for this change: it goes later.
        page->deleteLater();
    }
    for (std::size_t i = kept; i < entries.size(); ++i) {
        QWidget* page = makePage(entries[i].page);
        addWidget(page);
        m_pages.emplace_back(entries[i], page);
    }
    // Without entries nothing is made current here; RouterOutlet then shows the shell instead.
    if (QWidget* shown = top())
        setCurrentWidget(shown);
}

QWidget* PageStack::makePage(const Page& page)
{
    if (m_factories.page)
        if (QWidget* made = m_factories.page(page, m_standalone, this))
            return made;
    return new PlaceholderPage(page, m_standalone ? m_onBack : std::function<void()>(), this);
}

}  // namespace kaliro::frame
