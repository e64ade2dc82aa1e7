#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kaliro::host::testing {

// A user profile of the test's own for the built program: its directories, and a
// private runtime directory, so that its single-instance socket meets no other test's.
class ProgramProfile {
public:
    ProgramProfile()
    {
        EXPECT_TRUE(m_home.isValid());
        EXPECT_TRUE(QDir().mkdir(runtimeDirectory()));
        QFile::setPermissions(runtimeDirectory(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString runtimeDirectory() const { return m_home.filePath(QStringLiteral("runtime")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment.insert(QString::fromLatin1(variable), m_home.filePath(QString::fromLatin1(variable)));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory());
        return environment;
    }

    // Starts the built program in this profile.
    void start(QProcess& program, const QStringList& arguments = {}) const
    {
        program.setProcessEnvironment(environment());
        program.start(QDir(qEnvironmentVariable("KALIRO_BIN_DIR")).filePath(QStringLiteral("kaliro")), arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
    }

private:
    QTemporaryDir m_home;
};

}  // namespace kaliro::host::testing
