#pragma once

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace kaliro::logs {

class LogUploadService;

// What the page's save and upload reach beyond the switch; tests put their own.
struct DebugLogActions {
    // The user's Downloads folder.
    std::function<QString()> downloadsDirectory = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); };
    // Asks for the problem's description (10 lines); none when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title)> askDescription = [](QWidget*, const QString&) {
        return std::optional<QString>();
    };
    // The global upload service, made (not started) when sharing has none.
    std::function<LogUploadService&()> uploadService;
    // The running core's files, never deleted.
    std::function<QStringList()> runningCoreFiles = [] { return QStringList(); };
};

}  // namespace kaliro::logs
