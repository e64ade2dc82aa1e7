/*
 * Checks which release the feed reader offers as an update, and how it deals with odd or broken
 * feeds. Small builders put together the JSON; most cases then go through the loopback server and
 * findUpdate(), while the digest and HTTPS tests also call the parsing and choosing functions
 * directly. A bad entry costs only that entry, whereas a bad status or a body that is no JSON
 * array fails the whole search.
 */
#include "app/frame/updates/release_feed.h"

#include "app/frame/updates/installer_file.h"
#include "app/frame/updates/tests/update_fixture.h"

namespace kaliro::frame::testing {
namespace {

using ReleaseFeedTest = UpdateTest;

// The extra text goes in right after the last field, so it has to begin with a comma, as in `,
// "digest": 5`. Both values are filled in by one arg() call, so a percent sign inside one is not
// taken for a placeholder.
QString asset(const QString& name = QStringLiteral("KaliroInstaller.exe"), const QString& extra = {})
{
    return QStringLiteral(R"({"name": "%1", "browser_download_url": "{installer}", "size": 10, "content_type": "x"%2})")
        .arg(name, extra);
}

// An extra `"prerelease": true` repeats a key already written as false. The pre-release cases rely
// on the later value winning.
QString release(const QString& tag, const QString& assets, const QString& extra = {})
{
    return QStringLiteral(R"({"tag_name": "%1", "name": "n", "body": "b", "draft": false, "prerelease": false,
                              "published_at": "2026-01-01T00:00:00Z", "assets": [%2]%3})")
        .arg(tag, assets, extra);
}

QString feedOf(const QStringList& releases) { return QLatin1Char('[') + releases.join(QLatin1Char(',')) + QLatin1Char(']'); }

TEST_F(ReleaseFeedTest, FindsTheFirstUsableNewerReleaseOfTheFeed)
{
    struct Case {
        const char* what;
        QString body;
        int status = 200;
        QString current = QStringLiteral("1.4.2");
        // The version found; "" for none; "!" + text for a failure with that text.
        QString expected;
    };
    const Case cases[] = {
        {"a newer pre-release and an older normal release",
         feedOf({release("v1.5.0", asset(), R"(, "prerelease": true)"), release("v1.4.0", asset())}), 200, "1.4.2", ""},
        {"a newer pre-release before a newer normal one",
         feedOf({release("v1.6.0", asset(), R"(, "prerelease": true)"), release("v1.5.0", asset())}), 200, "1.4.2", "1.5.0"},
        {"numbers, not text", feedOf({release("v1.10.0", asset())}), 200, "1.9.9", "1.10.0"},
        {"missing parts count as 0", feedOf({release("1.4.2.0", asset()), release("1.4", asset())}), 200, "1.4.2", ""},
        {"an extra part", feedOf({release("1.4.2.1", asset())}), 200, "1.4.2", "1.4.2.1"},
        {"without the installer asset, the next one",
         feedOf({release("v1.6.0", asset(QStringLiteral("Other.zip"))), release("v1.5.0", asset())}), 200, "1.4.2", "1.5.0"},
        {"a tag that is no version", feedOf({release("nightly", asset()), release("v1.5.0", asset())}), 200, "1.4.2", "1.5.0"},
        {"a program version that is no version", feedOf({release("v1.5.0", asset())}), 200, "dev", ""},
        {"nulls and unused fields of any type",
         QStringLiteral(R"([{"tag_name": "v1.5.0", "prerelease": null, "name": null, "body": 3, "draft": "yes",
                             "published_at": 7, "extra": {"x": 1}, "assets": [
                             {"name": "KaliroInstaller.exe", "browser_download_url": "{installer}", "digest": null,
                              "size": "big", "content_type": null, "updated_at": false}]}])"),
         200, "1.4.2", "1.5.0"},
        {"missing fields take their defaults",
         QStringLiteral(R"([{"assets": [{"name": "KaliroInstaller.exe"}]}, {"tag_name": "v1.5.0"},
                            {"tag_name": "v1.5.1", "assets": [{"browser_download_url": "{installer}", "name": "KaliroInstaller.exe"}]}])"),
         200, "1.4.2", "1.5.1"},
        {"a release with a wrong type is passed over",
         feedOf({release("v1.7.0", asset(), R"(, "prerelease": "false")"),
                 QStringLiteral(R"({"tag_name": 170, "assets": []})"),
                 QStringLiteral(R"({"tag_name": "v1.6.5", "assets": {"name": "KaliroInstaller.exe"}})"),
                 release("v1.6.0", asset(QStringLiteral("KaliroInstaller.exe"), R"(, "digest": 5)")),
                 release("v1.5.5", asset(QStringLiteral("KaliroInstaller.exe"), R"(, "digest": "sha256:xyz")")),
                 release("v1.5.0", asset())}),
         200, "1.4.2", "1.5.0"},
        {"entries that are no objects", QStringLiteral(R"([1, "two", null, )") + release("v1.5.0", asset()) + QLatin1Char(']'), 200,
         "1.4.2", "1.5.0"},
        {"another status", feedOf({release("v1.5.0", asset())}), 403, "1.4.2", "!Status: 403"},
        {"a server error", QStringLiteral("oops"), 500, "1.4.2", "!Status: 500"},
        {"not JSON", QStringLiteral("<html>"), 200, "1.4.2", "!the release feed is not valid JSON"},
        {"not an array", QStringLiteral(R"({"message": "rate limited"})"), 200, "1.4.2", "!the release feed is not a JSON array"},
    };
    // The false lets the feed use plain HTTP, which the loopback server needs. One feed object
    // serves all cases, as each search asks the server again for the body just set.
    const ReleaseFeed feed(server.feedUrl(), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a warning from an earlier status cannot be counted here.
        LogRecorder logs;
        server.setFeed(c.body, c.status);
        QFuture<std::optional<ReleaseUpdate>> found = feed.findUpdate(c.current, QLatin1String(kInstallerAssetName));
        if (c.expected.startsWith(u'!')) {
            // Compares the beginning of the message, leaving room for details after it, such as
            // those of a JSON parser.
            EXPECT_TRUE(testenv::failureOf(found).startsWith(c.expected.mid(1))) << testenv::failureOf(found).toStdString();
            // A refused status must also leave exactly one warning in the log. The JSON failures,
            // which come with status 200, are checked by their message alone.
            if (c.status != 200) {
                EXPECT_EQ(logs.lines(LogLevel::warning),
                          QStringList{QStringLiteral("Failed to fetch latest release. Status: %1").arg(c.status)});
            }
            continue;
        }
        const std::optional<ReleaseUpdate> update = testenv::get(found);
        // No update becomes an empty string here, which equals the "" that the table uses for
        // none.
        EXPECT_EQ(update ? update->version : QString(), c.expected);
        if (update) {
            // setFeed() replaced "{installer}" in the body, so the URL must come back as the
            // server's own address.
            EXPECT_EQ(update->downloadUrl, server.installerUrl());
        }
    }
    // The server keeps the header of the latest request, so this looks at the last case of the
    // table.
    EXPECT_EQ(server.lastAccept(), "application/vnd.github.v3+json");
}

TEST_F(ReleaseFeedTest, ReadsTheSha256DigestOfTheAsset)
{
    // 64 digits make the 32 bytes of a SHA-256. The first half is in lower case and the second in
    // upper case, so both must be read.
    const QString hex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");
    struct Case {
        QString digest;
        std::optional<QByteArray> sha256;
    };
    // A digest of another algorithm, or none at all, leaves the field empty but keeps the release.
    // That differs from a malformed "sha256:" value, for which the table above expects the release
    // to be passed over.
    const Case cases[] = {
        {QStringLiteral(R"(, "digest": "sha256:%1")").arg(hex), QByteArray::fromHex(hex.toLatin1())},
        {QStringLiteral(R"(, "digest": "sha512:%1")").arg(hex), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digest.toStdString());
        // Parsed directly, without the server, so "{installer}" stays as it is in the URL; only
        // the digest matters here.
        const std::vector<Release> releases = parseReleaseFeed(
            feedOf({release("v1.5.0", asset(QStringLiteral("KaliroInstaller.exe"), c.digest))}).toUtf8());
        // Both sizes are asserted before the indexing below, which would be undefined on an empty
        // vector.
        ASSERT_EQ(releases.size(), 1u);
        ASSERT_EQ(releases[0].assets.size(), 1u);
        EXPECT_EQ(releases[0].assets[0].sha256, c.sha256);
    }
}

TEST_F(ReleaseFeedTest, OnlyHttpsIsTakenWhenRequired)
{
    // The list itself: not even asked for.
    const ReleaseFeed plain(server.feedUrl(), true);
    EXPECT_EQ(testenv::failureOf(plain.findUpdate(QStringLiteral("1.4.2"), QLatin1String(kInstallerAssetName))),
              QStringLiteral("the release feed is not served over HTTPS"));
    // The count of zero shows that the address was turned down before a request was sent.
    EXPECT_EQ(server.feedRequests, 0);

    // An installer: a release offering it over plain HTTP is passed over.
    const auto releases = parseReleaseFeed(QStringLiteral(R"([
        {"tag_name": "v1.6.0", "assets": [{"name": "KaliroInstaller.exe", "browser_download_url": "http://example.invalid/a.exe"}]},
        {"tag_name": "v1.5.1", "assets": [{"name": "KaliroInstaller.exe", "browser_download_url": "/relative/a.exe"}]},
        {"tag_name": "v1.5.0", "assets": [{"name": "KaliroInstaller.exe", "browser_download_url": "https://example.invalid/b.exe"}]}
    ])").toUtf8());
    // With HTTPS required, 1.6.0 drops out for its http address and 1.5.1 for having no scheme,
    // which leaves 1.5.0.
    const std::optional<ReleaseUpdate> secure = newestUpdate(releases, QStringLiteral("1.4.2"), QLatin1String(kInstallerAssetName), true);
    ASSERT_TRUE(secure);
    EXPECT_EQ(secure->version, QStringLiteral("1.5.0"));
    // The same list without the requirement gives 1.6.0, so it was the address that ruled it out
    // above and not something else in the entry.
    const std::optional<ReleaseUpdate> relaxed = newestUpdate(releases, QStringLiteral("1.4.2"), QLatin1String(kInstallerAssetName), false);
    ASSERT_TRUE(relaxed);
    EXPECT_EQ(relaxed->version, QStringLiteral("1.6.0"));
}

}  // namespace
}  // namespace kaliro::frame::testing
