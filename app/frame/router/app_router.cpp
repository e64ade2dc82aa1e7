/*
 * Each navigation builds a complete next state and hands it to show(), the one place that stores
 * and publishes it. go() replaces stacks, push() adds to one, pop() clears an error or removes a
 * page, and a table change rebuilds the stacks from their locations in the new table.
 */
#include "app/frame/router/app_router.h"

#include "app/frame/router/route_resolver.h"

#include <stdexcept>

namespace kaliro::frame {
namespace {

// The state after replacing what is shown with the resolved location's pages.
RouterState navigated(RouterState state, const ResolvedLocation& resolved)
{
    // A failed location is recorded with its error, but branch and stacks stay, so that pop() can
    // return to the pages beneath.
    state.location = resolved.location;
    state.error = resolved.error;
    if (!resolved.error) {
        state.branch = resolved.branch;
        state.branchStacks.at(resolved.branch) = resolved.branchPages;
        state.rootStack = resolved.rootPages;
    }
    return state;
}

// A page the new table places elsewhere (Proxy Share lives inside the wide advanced
// page) shows its nearest parent location instead of an error.
ResolvedLocation resolveAgain(const RouteTable& table, const QString& location)
{
    const ResolvedLocation resolved = resolveLocation(table, location);
    if (!resolved.error)
        return resolved;
    QString parent = location;
    // The bound stops at the leading slash: "/setting/advanced/system-proxy" tries
    // "/setting/advanced", then "/setting", and never an empty path.
    while (parent.lastIndexOf(QLatin1Char('/')) > 0) {
        parent.truncate(parent.lastIndexOf(QLatin1Char('/')));
        ResolvedLocation fallback = resolveLocation(table, parent);
        if (!fallback.error)
            return fallback;
    }
    return resolved;
}

QString topLocation(const RouterState& state)
{
    if (!state.rootStack.empty())
        return state.rootStack.back().location;
    if (state.branch && !state.branchStacks.at(*state.branch).empty())
        return state.branchStacks.at(*state.branch).back().location;
    return state.location;
}

}  // namespace

AppRouter::AppRouter(RouteConfig& config, const QString& initialLocation, QObject* parent)
    : QObject(parent), m_config(config)
{
    // Sized before the first go(), because navigated() reaches the branch stacks with at(), which
    // throws on a missing index.
    m_state.branchStacks.resize(m_config.table().branches.size());
    connect(&m_config, &RouteConfig::tableChanged, this, &AppRouter::followTable);
    go(initialLocation);
}

void AppRouter::go(const QString& location)
{
    show(navigated(m_state, resolveLocation(m_config.table(), location)));
}

void AppRouter::push(const QString& location)
{
    const ResolvedLocation resolved = resolveLocation(m_config.table(), location);
    RouterState next = m_state;
    next.location = resolved.location;
    next.error = resolved.error;
    if (!resolved.error) {
        const bool opensOnRoot = !resolved.rootPages.empty();
        const StackEntry& page = opensOnRoot ? resolved.rootPages.back() : resolved.branchPages.back();
        // While root pages cover the shell, a branch page joins them, since on its branch's stack
        // it would lie hidden.
        if (opensOnRoot || !next.rootStack.empty()) {
            next.rootStack.push_back(page);
        } else {
            next.branch = resolved.branch;
            next.branchStacks.at(resolved.branch).push_back(page);
        }
    }
    show(std::move(next));
}

void AppRouter::pop()
{
    if (!m_state.canPop())
        throw std::runtime_error("There is nothing to pop");
    RouterState next = m_state;
    if (next.error)
        next.error.reset();
    else if (!next.rootStack.empty())
        next.rootStack.pop_back();
    else
        next.branchStacks.at(*next.branch).pop_back();
    // The copied location is that of the failed navigation or of the page just closed, so it is
    // read again from what is now on top.
    next.location = topLocation(next);
    show(std::move(next));
}

void AppRouter::followTable()
{
    const RouteTable& table = m_config.table();
    RouterState next;
    // The stacks start empty because the new table may have another number of branches; the shown
    // branch is filled last, by navigated().
    next.branchStacks.resize(table.branches.size());
    // A branch that is not shown keeps its pages where its top location leads to the
    // same branch in the new table.
    for (std::size_t branch = 0; branch < next.branchStacks.size() && branch < m_state.branchStacks.size(); ++branch) {
        const auto& pages = m_state.branchStacks[branch];
        if (pages.empty() || m_state.branch == static_cast<int>(branch))
            continue;
        const ResolvedLocation resolved = resolveLocation(table, pages.back().location);
        if (!resolved.error && resolved.branch == static_cast<int>(branch) && resolved.rootPages.empty())
            next.branchStacks[branch] = resolved.branchPages;
    }
    show(navigated(std::move(next), resolveAgain(table, m_state.location)));
}

void AppRouter::show(RouterState next)
{
    // Set before the comparison: followTable() starts from a blank state, whose unset destination
    // could make an unchanged result look new.
    next.destination = naviDestinationForLocation(next.location);
    if (next == m_state)
        return;
    // Stored before publishing, so a subscriber that calls state() sees the new one.
    m_state = std::move(next);
    m_states.publish(m_state);
}

AppRouter& appRouter()
{
    // Never released: views may navigate until the process ends.
    static auto* router = new AppRouter(routeConfig());
    return *router;
}

}  // namespace kaliro::frame
