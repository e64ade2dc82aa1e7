#pragma once

#include "app/base/views/form_dialog.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace kaliro::testenv {

// The root navigation of a narrow window: the pages pushed on it, top last, shown as
// the shell shows them; a removed page is deleted later, as the shell's is.
class RecordingNavigator final : public PageNavigator {
public:
    ~RecordingNavigator() override { qDeleteAll(pages); }
    void pushPage(QWidget* page) override
    {
        pages.push_back(page);
        page->show();
    }
    void removePage(QWidget* page) override
    {
        const auto found = std::find(pages.begin(), pages.end(), page);
        if (found == pages.end())
            return;
        pages.erase(found);
        page->deleteLater();
    }
    std::vector<QWidget*> pages;
};

}  // namespace kaliro::testenv
