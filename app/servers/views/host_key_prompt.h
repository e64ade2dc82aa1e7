#pragma once

#include "app/servers/server_calls.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;

namespace kaliro::servers {

// Asks over the window (whatever page shows) whether to trust a server's host key,
// by its address and SHA-256 fingerprint. Without a window the key is declined.
class DialogHostKeyApproval final : public HostKeyApproval {
public:
    explicit DialogHostKeyApproval(std::function<QWidget*()> window) : m_window(std::move(window)) {}
    QFuture<bool> approve(const QString& address, const QString& fingerprint) override;

private:
    std::function<QWidget*()> m_window;
};

// The prompt itself (tools draw it): Accept gives true, anything else false.
QDialog* newHostKeyPrompt(QWidget* parent, const QString& address, const QString& fingerprint);

}  // namespace kaliro::servers
