#include <gtest/gtest.h>

#include <QApplication>

// Every suite runs inside one QApplication on the offscreen platform, so that
// queued deliveries, timers and widgets behave as in the program.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kaliro"));
    QApplication::setApplicationName(QStringLiteral("Kaliro"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
