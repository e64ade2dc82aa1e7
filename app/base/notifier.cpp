/*
 * Keeps a process-wide pointer to the installed notifier and forwards message bars to it, doing
 * nothing while none is installed.
 */
#include "app/base/notifier.h"

#include <atomic>

namespace kaliro {
namespace {
std::atomic<Notifier*> g_notifier{nullptr};
}

void setNotifier(Notifier* n) { g_notifier.store(n); }

Notifier* notifier() { return g_notifier.load(); }

std::optional<Notifier::BarId> showSnackbar(const std::optional<QString>& text,
                                            std::chrono::milliseconds duration, const BarOptions& options)
{
    // Loaded once, so the null check and the call below use the same pointer even if setNotifier
    // runs in between.
    Notifier* n = notifier();
    if (!n || !text || text->isEmpty())
        return std::nullopt;
    return n->showSnackbar(*text, duration, options);
}

void hideSnackbar(Notifier::BarId id)
{
    if (Notifier* n = notifier())
        n->hideSnackbar(id);
}

}  // namespace kaliro
