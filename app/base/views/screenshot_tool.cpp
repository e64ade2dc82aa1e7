#include "app/base/views/screenshot_tool.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <cstdio>

namespace kaliro {

int runScreenshotTool(int argc, char** argv, const char* name, const std::function<int(const QString& outDir)>& run)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", name);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    return run(outDir);
}

void settleBeforeGrab(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace kaliro
