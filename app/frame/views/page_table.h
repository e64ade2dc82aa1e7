#pragma once

#include "app/frame/router/page_id.h"

#include <QWidget>

#include <functional>
#include <map>

namespace kaliro::frame {

// Makes the widget of one routed page; `standalone`: the page opens on the root
// navigator, above the shell, and offers its own way back. Null: a placeholder.
using PageFactory = std::function<QWidget*(const Page& page, bool standalone, QWidget* parent)>;

// The routed pages by id. Each subsystem fills the rows of its own pages; a page
// without a row is a placeholder naming it.
using PageTable = std::map<PageId, PageFactory>;

// Adds a subsystem's rows; a page that already has a row is an error
// (std::logic_error): two subsystems never serve one page.
void addPages(PageTable& table, PageTable rows);

// The shell's page factory over the table.
PageFactory pageFactoryOf(PageTable table);

// The page made again (a RebuiltView) whenever the language or theme changes, for
// pages that take their texts and icon colours only when they are made.
PageFactory rebuiltOnAppearanceChange(PageFactory make);

}  // namespace kaliro::frame
