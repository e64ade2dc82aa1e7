/*
 * Checks the version rules against tables of inputs and expected results: which of two versions is
 * newer, and which version a release tag or an installer file name carries. The expected values
 * are optionals, so a row can tell "not newer" (false) from "cannot be compared" (nullopt). Table
 * rows run under SCOPED_TRACE, so a failure names the row it came from.
 */
#include "app/frame/updates/version_compare.h"

#include "app/frame/updates/installer_file.h"

#include <gtest/gtest.h>

namespace kaliro::frame {
namespace {

TEST(VersionCompare, ComparesPartByPartAsNumbers)
{
    struct Case {
        const char* candidate;
        const char* current;
        std::optional<bool> newer;
    };
    // The row with the long parts differs only in the last digit of numbers too big for 64 bits,
    // so parsing the parts as integers would break it. The row ending in a newline guards against
    // a pattern whose end anchor tolerates one.
    const Case cases[] = {
        {"1.10.0", "1.9.9", true},
        {"1.9.9", "1.10.0", false},
        {"1.4.2", "1.4.2", false},
        {"1.4", "1.4.0", false},
        {"1.4.0", "1.4", false},
        {"1.4.0.1", "1.4", true},
        {"2", "1.99.99", true},
        {"01.5", "1.4", true},
        {"1.99999999999999999999999", "1.99999999999999999999998", true},
        {"1.4.x", "1.4.2", std::nullopt},
        {"1..4", "1.4", std::nullopt},
        {"", "1.4", std::nullopt},
        {"1.5", "dev", std::nullopt},
        {"1.5\n", "1.4", std::nullopt},
        {"-1.5", "1.4", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.candidate) + " vs " + c.current);
        EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.candidate), QString::fromLatin1(c.current)), c.newer);
    }
}

TEST(VersionCompare, TagsAndInstallerFileNamesGiveTheirVersions)
{
    EXPECT_EQ(releaseVersion(QStringLiteral("v1.4.2")), QStringLiteral("1.4.2"));
    // Every "v" goes, wherever it stands, not just a leading one.
    EXPECT_EQ(releaseVersion(QStringLiteral("vv1.4v")), QStringLiteral("1.4"));

    EXPECT_EQ(installerFileName(QStringLiteral("1.5.0")), QStringLiteral("KaliroInstaller_1.5.0.exe"));
    const struct {
        const char* path;
        std::optional<QString> version;
    } names[] = {
        {"/cache/KaliroInstaller_1.5.0.exe", QStringLiteral("1.5.0")},
        {"KaliroInstaller_1.5.0.exe", QStringLiteral("1.5.0")},
        {"/cache/KaliroInstaller.exe", std::nullopt},
        {"/cache/KaliroInstaller_1.5.0.exe.tmp", std::nullopt},
        {"/cache/KaliroInstaller_../x.exe", std::nullopt},
        {"/cache/Other_1.5.0.exe", std::nullopt},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.path);
        EXPECT_EQ(installerVersion(QString::fromLatin1(n.path)), n.version);
    }
    // The installer must lie directly in the directory: a subdirectory does not count, while a
    // trailing slash on the directory makes no difference.
    EXPECT_TRUE(isOwnInstaller(QStringLiteral("/c/cache/KaliroInstaller_1.5.exe"), QStringLiteral("/c/cache/")));
    EXPECT_FALSE(isOwnInstaller(QStringLiteral("/c/other/KaliroInstaller_1.5.exe"), QStringLiteral("/c/cache")));
    EXPECT_FALSE(isOwnInstaller(QStringLiteral("/c/cache/sub/KaliroInstaller_1.5.exe"), QStringLiteral("/c/cache")));
    EXPECT_FALSE(isOwnInstaller(QStringLiteral("/c/cache/notes.txt"), QStringLiteral("/c/cache")));
}

}  // namespace
}  // namespace kaliro::frame
