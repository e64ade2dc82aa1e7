// Pictures of the message a long task shows while it runs (a connect waiting for the geo
// files it needs): task_message_screens <directory> writes
// "geo-files-<language>-<theme>-<width>.png", English and Chinese, light and dark, at
// 599 and 1000 wide (scripts/screenshot.sh runs it).
#include "app/base/futures.h"
#include "app/base/long_tasks.h"
#include "app/base/views/message_bar_host.h"
#include "app/base/views/screenshot_tool.h"
#include "app/base/views/widget_notifier.h"
#include "app/frame/tasks/long_task_messages.h"

#include <QWidget>

namespace kaliro::frame {
namespace {

int run(const QString& outDir)
{
    bool ok = true;
    forEachLook({ThemeMode::light, ThemeMode::dark}, {599, 1000}, [&](const ScreenLook& look) {
        QWidget window;
        window.setAttribute(Qt::WA_StyledBackground);
        window.resize(look.width, 360);
        WidgetNotifier notifier(new MessageBarHost(&window));
        LongTasks tasks;
        LongTaskMessages messages(tasks);
        Completer<void> download;
        Task<void> task(&window, [&](const TaskControl&) { return download.future(); });
        task.start();
        tasks.announce({LongTaskPurpose::geoFilesForConfiguration, task.handle()});
        window.show();
        settleBeforeGrab(400);
        ok &= savePicture(window.grab(), QStringLiteral("%1/geo-files-%2.png").arg(outDir, look.name()));
        download.succeed();
    });
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::frame

int main(int argc, char** argv) { return kaliro::runScreenshotTool(argc, argv, "task_message_screens", kaliro::frame::run); }
