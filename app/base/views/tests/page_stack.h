#pragma once

#include "app/base/views/form_dialog.h"

#include <QWidget>

#include <vector>

namespace kaliro::testing {

// The root navigation as a list of the pages pushed on it.
class PageStack : public PageNavigator {
public:
    void pushPage(QWidget* page) override { pages.push_back(page); }
    void removePage(QWidget* page) override
    {
        std::erase(pages, page);
        delete page;
    }
    std::vector<QWidget*> pages;
};

}  // namespace kaliro::testing
