#pragma once

#include <QObject>

class QSessionManager;

namespace kaliro::frame {

// Answers the system's request that the application exit (the desktop session ends):
// it is logged as "exit requested" at debug level and always allowed. The clean-up
// before the process ends is the exit's own (app/frame/window/app_exit.h).
class ExitListener : public QObject {
    Q_OBJECT
public:
    // Follows the session manager's requests while a GUI application exists.
    explicit ExitListener(QObject* parent = nullptr);

    // Whether the exit may go on: always.
    bool exitRequested();

private:
    void onCommitData(QSessionManager& manager);
};

}  // namespace kaliro::frame
