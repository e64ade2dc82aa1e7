#pragma once

#include "app/frame/updates/release_feed_format.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace kaliro::frame {

// The maker's list of releases, read over HTTP on the UI thread.
class ReleaseFeed {
public:
    // The release list's path on the feed host (a REST API of releases, newest first).
    static constexpr char kReleasesPath[] = "/repos/brisamoco/kaliro/releases";
    static constexpr std::chrono::seconds kTimeout{10};

    // `feedUrl` is the whole URL of the list. With `requireHttps` (the program's
    // setting; tests against a plain local server turn it off) neither the list nor an
    // installer is taken over anything but HTTPS. A read still under way when `owner`
    // goes is abandoned with it.
    ReleaseFeed(QString feedUrl, bool requireHttps, QObject* owner = nullptr);

    const QString& feedUrl() const { return m_feedUrl; }
    bool requiresHttps() const { return m_requireHttps; }

    // GET of the list with Accept "application/vnd.github.v3+json", at most 10 s.
    // Fails with the reason: "Status: " + the status for any answer but 200, the
    // network's error, or a body that is not a JSON array of releases.
    QFuture<std::vector<Release>> fetchReleases() const;

    // The newest usable release newer than `currentVersion` with an asset named
    // `assetName` (newestUpdate); none when the feed was read and has none. Fails as
    // fetchReleases does.
    QFuture<std::optional<ReleaseUpdate>> findUpdate(const QString& currentVersion, const QString& assetName) const;

private:
    QString m_feedUrl;
    bool m_requireHttps;
    QObject* m_owner;
};

}  // namespace kaliro::frame
