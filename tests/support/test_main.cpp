#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>

// Every suite runs inside one QApplication on the offscreen platform, so that
// queued deliveries, timers and widgets behave as in the program.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kaliro"));
    QApplication::setApplicationName(QStringLiteral("Kaliro"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work still running on the pool may continue on the application object (a
    // continuation attached with a null context aborts): let it end while it lives.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return result;
}
