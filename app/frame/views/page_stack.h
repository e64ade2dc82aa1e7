#pragma once

#include "app/frame/router/router_state.h"
#include "app/frame/views/shell_view_factories.h"

#include <QStackedWidget>

#include <functional>
#include <vector>

namespace kaliro::frame {

// The pages of one navigator, bottom first, showing the top one. Pages that stay on the
// stack keep their widgets (and so their state) across router changes.
class PageStack final : public QStackedWidget {
    Q_OBJECT
public:
    // `standalone`: the navigator above the shell, whose pages offer a way back (`onBack`).
    PageStack(const ShellViewFactories& factories, bool standalone, std::function<void()> onBack,
        QWidget* parent = nullptr);

    // Keeps the widgets of the entries both stacks share from the bottom, makes the rest.
    void setEntries(const std::vector<StackEntry>& entries);
    QWidget* top() const { return m_pages.empty() ? nullptr : m_pages.back().second; }
    bool isEmpty() const { return m_pages.empty(); }

private:
    QWidget* makePage(const Page& page);

    const ShellViewFactories& m_factories;
    bool m_standalone;
    std::function<void()> m_onBack;
    std::vector<std::pair<StackEntry, QWidget*>> m_pages;
};

}  // namespace kaliro::frame
