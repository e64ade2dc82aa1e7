/*
 * A first-in, first-out store of links with a bound on push and one listener.
 */
#include "platform/deep_link/app_link_queue.h"

namespace kaliro::deep_link {

bool AppLinkQueue::push(std::string link)
{
    if (m_links.size() >= kMaxKeptLinks)
        return false;
    m_links.push_back(std::move(link));
    // Called after the link is stored, so the listener may take it at once.
    if (m_listener)
        m_listener();
    return true;
}

std::optional<std::string> AppLinkQueue::take()
{
    if (m_links.empty())
        return std::nullopt;
    std::string link = std::move(m_links.front());
    m_links.pop_front();
    return link;
}

// The listener is not called, so a failed delivery does not set off the next attempt by itself.
void AppLinkQueue::putBack(std::string link)
{
    m_links.push_front(std::move(link));
}

AppLinkQueue& appLinkQueue()
{
    static AppLinkQueue queue;
    return queue;
}

}  // namespace kaliro::deep_link
