#pragma once

#include "app/frame/router/connection_button_size.h"
#include "app/frame/router/page_id.h"

#include <QWidget>

#include <functional>

namespace kaliro::frame {

// The widgets the shell shows but does not make: the connection button, the home panel
// and the routed pages. A page factory that gives null for a page gets a placeholder
// naming it.
struct ShellViewFactories {
    std::function<QWidget*(Size size, bool raised, QWidget* parent)> connectionButton;
    std::function<QWidget*(QWidget* parent)> homePanel;
    // `standalone`: the page opens on the root navigator, above the shell, and offers
    // its own way back (the router's pop).
    std::function<QWidget*(const Page& page, bool standalone, QWidget* parent)> page;
};

// Placeholders for the connection button and the home panel, and every page a placeholder.
ShellViewFactories placeholderViewFactories();

}  // namespace kaliro::frame
