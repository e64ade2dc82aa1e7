#pragma once

#include "app/base/replay_stream.h"
#include "app/frame/router/route_config.h"
#include "app/frame/router/router_state.h"

#include <QObject>
#include <QString>

namespace kaliro::frame {

// The application's one router over a route table holder. It follows every change of
// the table by resolving its current location again in the new one.
class AppRouter final : public QObject {
    Q_OBJECT
public:
    explicit AppRouter(RouteConfig& config, const QString& initialLocation = QStringLiteral("/node"),
        QObject* parent = nullptr);

    const RouterState& state() const { return m_state; }
    // Publishes each state that differs from the one before.
    const ReplayStream<RouterState>& states() const { return m_states; }

    // Replaces what is shown with the location's pages: its branch's stack and the root
    // navigator's stack; the other branches keep theirs.
    void go(const QString& location);
    // Puts the location's innermost page on top: on the root navigator when it opens
    // there or while root pages cover the shell, else on its branch's stack.
    void push(const QString& location);
    // Closes the top page: the failed navigation's error, then root pages, then the
    // branch's pages above its first. Throws std::runtime_error "There is nothing to pop"
    // when nothing can be closed (check `state().canPop()`).
    void pop();

private:
    void followTable();
    void show(RouterState next);

    RouteConfig& m_config;
    RouterState m_state;
    ReplayStream<RouterState> m_states;
};

// The application's router, over `routeConfig()`, starting at "/node".
AppRouter& appRouter();

}  // namespace kaliro::frame
