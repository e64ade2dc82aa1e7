#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace kaliro::deep_link {

// The links that reached this instance (its own start's and every forwarded one), kept
// in order until the deep-link plugin has handed them to the application. UI thread
// only. Free of Qt: the host's Linux and Windows builds both use it.
class AppLinkQueue {
public:
    // Any local program can hand links over while the application does not listen;
    // beyond this many the newest are refused, so memory stays bounded.
    static constexpr std::size_t kMaxKeptLinks = 64;

    // Keeps the link at the back; false (and the link dropped) when kMaxKeptLinks wait.
    bool push(std::string link);
    // The oldest link; none when empty.
    std::optional<std::string> take();
    // A link whose delivery failed goes back to the front. Never refused: it was taken
    // from here, so at most one more than the bound waits.
    void putBack(std::string link);
    bool empty() const { return m_links.empty(); }
    std::size_t size() const { return m_links.size(); }

    // Told after every kept push; an empty function removes it.
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }

private:
    std::deque<std::string> m_links;
    std::function<void()> m_listener;
};

// The process's one queue: the single-instance check fills it before the engine exists,
// the plugin empties it once the application listens.
AppLinkQueue& appLinkQueue();

}  // namespace kaliro::deep_link
