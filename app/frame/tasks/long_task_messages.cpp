/*
 * Shows a message bar for each announced long task and takes it down when the task ends. The
 * subscription made in the constructor calls show, which picks the texts and duration by purpose
 * and then waits for the task's end.
 */
#include "app/frame/tasks/long_task_messages.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"

#include <chrono>
#include <optional>

namespace kaliro::frame {
namespace {

struct TaskMessage {
    QString running;
    std::chrono::milliseconds shownFor;
    // The start of the message shown when the task fails, none when the caller reports it.
    std::optional<QString> failedPrefix;
};

TaskMessage messageFor(LongTaskPurpose purpose)
{
    const QString downloading = tr2(QStringLiteral("Downloading needed geo files..."), QStringLiteral("正在Geo文件..."));
    switch (purpose) {
    case LongTaskPurpose::geoFilesForLookup:
        return {downloading, std::chrono::seconds(60),
                tr2(QStringLiteral("Failed to download GeoData: "), QStringLiteral("下载GeoData失败: "))};
    case LongTaskPurpose::geoFilesForConfiguration:
        // A failure fails the configuration, whose caller says so.
        return {downloading, std::chrono::seconds(100), std::nullopt};
    }
    // Reached only by a value outside the cases above, which gets the running message and no
    // failure text.
    return {downloading, std::chrono::seconds(60), std::nullopt};
}

}  // namespace

LongTaskMessages::LongTaskMessages(LongTasks& tasks, QObject* parent)
    : QObject(parent), m_subscription(tasks.observe([this](const LongTask& task) { show(task); }))
{
}

void LongTaskMessages::show(const LongTask& task)
{
    const TaskMessage message = messageFor(task.purpose);
    const std::optional<Notifier::BarId> bar = showSnackbar(message.running, message.shownFor);
    // The bar and the prefix are captured by value because the local message is gone by the time
    // the task ends.
    whenFinished(task.handle.ended(), this, [bar, failedPrefix = message.failedPrefix](const Outcome<void>& outcome) {
        if (bar)
            hideSnackbar(*bar);
        // A cancelled task is not reported as failed, and a purpose without a prefix stays silent
        // here.
        if (!outcome.ok() && failedPrefix && !TaskFailure::isCancellation(outcome.error))
            showSnackbar(*failedPrefix + errorText(outcome.error));
    });
}

}  // namespace kaliro::frame
