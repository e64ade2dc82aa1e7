/*
 * Checks that rule file paths are built below the process-wide support directory, which has to be
 * set before a path is asked for. Both tests save that shared setting first and put it back at the
 * end.
 */
#include "app/base/app_directories.h"
#include "app/base/geo_file_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kaliro;

namespace {

TEST(GeoFilePaths, FilesLieInTheSupportDirectoryAndClashFilesAreNamedByHash)
{
    const QString previous = appSupportDirectory();
    setAppSupportDirectory(QString());
    EXPECT_THROW(geositeFilePath(), std::runtime_error);

    setAppSupportDirectory(QStringLiteral("/support"));
    EXPECT_EQ(geositeFilePath(), "/support/geosite.dat");
    EXPECT_EQ(clashRuleFilePath("abc"), "/support/clash_rules/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The three slashes are those before support, clash_rules and the file name, so none comes
    // from the input.
    EXPECT_EQ(clashRuleFilePath("https://x/../../etc/passwd").count('/'), 3) << "no part of the URL reaches the path";
    setAppSupportDirectory(previous);
}

TEST(GeoFilePaths, TheRuleDirectoryIsCreatedWhenAskedFor)
{
    QTemporaryDir support;
    const QString previous = appSupportDirectory();
    // Neither new nor support exists yet, so the parents have to be created as well.
    setAppSupportDirectory(support.filePath(QStringLiteral("new/support")));
    EXPECT_EQ(clashRulesDirectory(), support.filePath(QStringLiteral("new/support/clash_rules")));
    EXPECT_TRUE(QDir(support.filePath(QStringLiteral("new/support/clash_rules"))).exists());
    EXPECT_EQ(QFileInfo(clashRuleFilePath(QStringLiteral("abc"))).path(), clashRulesDirectory());
    setAppSupportDirectory(previous);
}

}  // namespace
