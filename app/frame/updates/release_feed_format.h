#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kaliro::frame {

// One file of a release.
struct ReleaseAsset {
    QString name;
    QString downloadUrl;  // browser_download_url
    // The SHA-256 the feed publishes for the file (its digest "sha256:" + hex), as
    // 32 bytes; none when it publishes none or one of another algorithm.
    std::optional<QByteArray> sha256;
};

struct Release {
    QString tagName;
    bool prerelease = false;
    std::vector<ReleaseAsset> assets;
};

// The releases of a feed body, a JSON array, in feed order. Fields this program does
// not use are not looked at, and a null counts as a missing field (which takes its
// default: empty texts, no pre-release, no assets). A release whose tag_name,
// prerelease or assets has another type is left out, and so is an asset whose name,
// browser_download_url or digest has another type, or whose "sha256:" digest is not
// 64 hex digits: one odd entry does not hide the others. Throws Error when the body
// is not a JSON array.
std::vector<Release> parseReleaseFeed(const QByteArray& body);

// What a newer release offers: its version and its installer.
struct ReleaseUpdate {
    QString version;
    QString downloadUrl;
    std::optional<QByteArray> sha256;
    bool operator==(const ReleaseUpdate&) const = default;
};

// The first release in feed order that is not a pre-release, whose version is
// comparable and newer than `currentVersion`, and that has an asset named
// `assetName` with an absolute download URL (HTTPS when `requireHttps`); the first
// such asset is taken.
std::optional<ReleaseUpdate> newestUpdate(const std::vector<Release>& releases, const QString& currentVersion,
                                          const QString& assetName, bool requireHttps);

}  // namespace kaliro::frame
