#pragma once

#include <QWidget>

#include <functional>

namespace kaliro::frame {

// The bar at the top of an Advanced settings page: a way back when one is given,
// the title, and an action at the far end when one is given (taken over).
class SettingsPageBar final : public QWidget {
    Q_OBJECT
public:
    SettingsPageBar(const QString& title, std::function<void()> back, QWidget* action, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
