/*
 * Checks that replacing a file either puts the new content in place or leaves the old content and
 * reports the failure. The full-disk tests write the original first, fill the disk and only then
 * try the replacement, so space runs out in the write under test. Through PreferencesFile the same
 * failure ends in the log, while the changed value stays readable in memory.
 */
#include "app/base/app_logger.h"
#include "app/base/preferences_file.h"
#include "app/base/whole_file.h"
#include "tests/support/full_file_system.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

using namespace kaliro;
using testenv::FullFileSystem;

namespace {

TEST(WholeFile, ReplacesTheFileCreatingItsDirectoryWithThePermissionsAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/dir/file"));
    writeWholeFile(path, "first");
    writeWholeFile(path, "second, longer", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(FullFileSystem::contentOf(path), "second, longer");
    // Qt reports the rights of the current user next to those of the owner, so the user bits are
    // masked out. A group or other bit would still fail the comparison.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Hidden files are listed too, so a temporary file left beside the target would show up.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("new/dir"))).entryList(QDir::Files | QDir::Hidden), QStringList{"file"});
}

// On a full disk a write through a buffer used to end with an empty file reported as
// written: each size below reaches the disk only at the flush inside the commit.
TEST(WholeFile, OnAFullDiskTheOriginalStaysAndTheFailureIsReported)
{
    FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QString path = disk.filePath(QStringLiteral("settings.json"));
    const QByteArray original = "{\"kept\": true}";
    ASSERT_TRUE(FullFileSystem::writeOriginal(path, original));
    disk.fill();
    for (const qsizetype size : {qsizetype(1), qsizetype(100), qsizetype(64 * 1024)}) {
        SCOPED_TRACE(size);
        try {
            writeWholeFile(path, QByteArray(size, 'n'));
            ADD_FAILURE() << "the write was reported as done";
        } catch (const std::runtime_error& error) {
            // Only the start is compared, as the reason after the colon can differ between
            // systems.
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("cannot write " + path + ": ")) << error.what();
        }
        EXPECT_EQ(FullFileSystem::contentOf(path), original);
    }
    // No temporary file is left behind.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".filler", "settings.json"}));
}

TEST(WholeFile, ThePreferencesFileKeepsItsValuesOnAFullDisk)
{
    FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QString path = disk.filePath(QStringLiteral("preferences.json"));
    const QByteArray original = "{\n    \"shareLog\": true\n}\n";
    ASSERT_TRUE(FullFileSystem::writeOriginal(path, original));
    disk.fill();
    std::vector<LogEntry> errors;
    std::mutex mutex;
    // The filter and sink set here outlast the test unless they are put back. That happens before
    // the first assert on `errors`, since a failed ASSERT returns at once, and the sink refers to
    // locals that end with the test.
    const LogLevel filter = appLogger().filter();
    appLogger().setFilter(LogLevel::all);
    const AppLogger::Sink previous = appLogger().setSink([&](const LogEntry& entry) {
        std::lock_guard lock(mutex);
        if (entry.level == LogLevel::error)
            errors.push_back(entry);
    });
    {
        // The inner scope destroys the file while the sink is still installed, so an error logged
        // by its destructor would also count towards the single one expected.
        PreferencesFile file(path, PreferencesFile::readValues(path));
        file.setValue(QStringLiteral("shareLog"), false);
        file.flush();
        EXPECT_EQ(file.value(QStringLiteral("shareLog")), QJsonValue(false));
    }
    appLogger().setSink(previous);
    appLogger().setFilter(filter);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().message, "Error writing preferences");
    EXPECT_EQ(FullFileSystem::contentOf(path), original);
}

}  // namespace
