#pragma once

#include "app/base/views/form_dialog.h"

#include <QStackedWidget>

#include <functional>
#include <vector>

namespace kaliro::frame {

// A navigator of its own inside the wide settings layout: the item's page at the root,
// the pages it opens (the language page, Proxy Share) above it, each returning to the
// one below. When the root page itself is taken off, `onRootRemoved` runs.
class SettingsNavigator final : public QStackedWidget, public PageNavigator {
    Q_OBJECT
public:
    explicit SettingsNavigator(std::function<void()> onRootRemoved, QWidget* parent = nullptr);

    // The first page pushed is the root.
    void pushPage(QWidget* page) override;
    void removePage(QWidget* page) override;
    QWidget* top() const { return m_pages.empty() ? nullptr : m_pages.back(); }
    std::size_t depth() const { return m_pages.size(); }

private:
    std::function<void()> m_onRootRemoved;
    std::vector<QWidget*> m_pages;
};

}  // namespace kaliro::frame
