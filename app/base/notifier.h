#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace kaliro {

using namespace std::chrono_literals;

// How logic shows the user a message without reaching into widgets: the frame
// installs an implementation over its message bar and dialogs; tests install
// RecordingNotifier.
class Notifier {
public:
    using BarId = std::uint64_t;
    virtual ~Notifier() = default;
    // Queues a transient message bar; returns an id that takes it down again.
    virtual BarId showSnackbar(const QString& text, std::chrono::milliseconds duration) = 0;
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
                                            std::chrono::milliseconds duration = 4s);
void hideSnackbar(Notifier::BarId id);

}  // namespace kaliro
