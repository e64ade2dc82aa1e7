#pragma once

#include "app/store/app_database.h"

#include <QSemaphore>

#include <memory>

namespace kaliro::store::testing {

// Holds the store's worker from its construction to its end: whatever is queued behind
// it waits, so a test can look at what is shown before a read or write answers, however
// fast the machine. The gate is shared with the held job, which may start only after
// this is gone.
class HeldWorker {
public:
    explicit HeldWorker(AppDatabase& database) : m_gate(std::make_shared<QSemaphore>())
    {
        (void)database.run([gate = m_gate](Connection&) {
            gate->acquire();
            return 0;
        });
    }
    ~HeldWorker() { m_gate->release(); }
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;

private:
    std::shared_ptr<QSemaphore> m_gate;
};

}  // namespace kaliro::store::testing
