#pragma once

#include "platform/embedding/binary_messenger.h"

#include <string>
#include <vector>

class QWidget;

namespace kaliro::embedding {

// What the engine hands the application library's entry. The application builds its
// views inside the parent widget, talks to the host and the plugins only through the
// messenger, and never creates an application object of its own.
class AppEntryContext {
public:
    virtual ~AppEntryContext() = default;

    virtual QWidget* parentWidget() const = 0;
    virtual BinaryMessenger& messenger() const = 0;
    // The program's arguments, UTF-8, without the program name.
    virtual const std::vector<std::string>& arguments() const = 0;
    // Puts the application's root view into the parent; the host shows its window
    // from then on, so no empty window appears before the application has drawn.
    virtual void setRootView(QWidget* view) = 0;
};

}  // namespace kaliro::embedding

// The application library's one entry point, looked up by this name. It runs once,
// on the UI thread, from the event loop; the context lives as long as the engine.
extern "C" {
typedef void (*KaliroAppEntryFunction)(kaliro::embedding::AppEntryContext* context);
}
inline constexpr char kKaliroAppEntrySymbol[] = "kaliroAppEntry";
