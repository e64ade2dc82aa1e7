#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace kaliro::deep_link {

// The links that reached this instance (its own start's and every forwarded one), kept
// in order until the deep-link plugin has handed them to the application. UI thread only.
class AppLinkQueue {
public:
    void push(std::string link);
    // The oldest link; none when empty.
    std::optional<std::string> take();
    // A link whose delivery failed goes back to the front.
    void putBack(std::string link);
    bool empty() const { return m_links.empty(); }

    // Told after every push; an empty function removes it.
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }

private:
    std::deque<std::string> m_links;
    std::function<void()> m_listener;
};

// The process's one queue: the single-instance check fills it before the engine exists,
// the plugin empties it once the application listens.
AppLinkQueue& appLinkQueue();

}  // namespace kaliro::deep_link
