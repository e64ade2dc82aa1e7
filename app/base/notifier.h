#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace kaliro {

using namespace std::chrono_literals;

// A button at the end of a message bar; pressing it runs `onPressed` and takes the bar down.
struct BarAction {
    QString label;
    std::function<void()> onPressed;
};

// What a message bar carries besides its text and duration.
struct BarOptions {
    std::optional<BarAction> action{};
    // A floating bar of this width (unscaled pixels) instead of one as wide as the window allows.
    std::optional<int> width{};
};

// How logic shows the user a message without reaching into widgets: the frame
// installs an implementation over its message bar and dialogs; tests install
// RecordingNotifier.
class Notifier {
public:
    using BarId = std::uint64_t;
    virtual ~Notifier() = default;
    // Queues a transient message bar; returns an id that takes it down again.
    virtual BarId showSnackbar(const QString& text, std::chrono::milliseconds duration, const BarOptions& options) = 0;
    // Takes a bar down, whether it is showing or still waiting in the queue.
    // An unknown or finished id is ignored.
    virtual void hideSnackbar(BarId id) = 0;
    // A modal message with a title and an OK button.
    virtual void showDialog(const QString& title, const QString& text) = 0;
};

// Installs the notifier (not owned); nullptr removes it.
void setNotifier(Notifier* notifier);
Notifier* notifier();

// Shows a message bar for `duration`; does nothing (and returns none) when the
// text is none or empty or no notifier is installed yet.
std::optional<Notifier::BarId> showSnackbar(const std::optional<QString>& text,
                                            std::chrono::milliseconds duration = 4s, const BarOptions& options = {});
void hideSnackbar(Notifier::BarId id);

}  // namespace kaliro
