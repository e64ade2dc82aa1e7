#pragma once

#include <QFuture>
#include <QString>

namespace kaliro::core_control {

// Makes sure the TUN driver library is on disk before a TUN start.
class WintunProvider {
public:
    virtual ~WintunProvider() = default;
    // The directory the TUN block names as the driver's path.
    virtual QString wintunDirectory() const = 0;
    // Finishes when the library is in place; fails with the plain reason.
    virtual QFuture<void> ensureWintun() = 0;
};

}  // namespace kaliro::core_control
