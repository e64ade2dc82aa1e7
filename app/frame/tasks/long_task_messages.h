#pragma once

#include "app/base/long_tasks.h"

#include <QObject>

namespace kaliro::frame {

// The frame's one place for the message bars of long tasks started below it: each
// announced task gets its purpose's message while it runs, taken down when it ends
// either way; a purpose that reports its own failure adds a message with the error's
// text. Lives as long as the root view.
class LongTaskMessages : public QObject {
public:
    explicit LongTaskMessages(LongTasks& tasks, QObject* parent = nullptr);

private:
    void show(const LongTask& task);

    StreamSubscription m_subscription;
};

}  // namespace kaliro::frame
