/*
 * Turns the feed's JSON into Release values and picks the update to offer. parseReleaseFeed is
 * strict about the body as a whole but lenient about its entries: the read functions return
 * nothing or false for an entry to be dropped. newestUpdate then works on the typed list alone.
 * The HTTPS rule is applied when an asset is picked, not while parsing.
 */
#include "app/frame/updates/release_feed_format.h"

#include "app/base/error.h"
#include "app/frame/updates/version_compare.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUrl>

namespace kaliro::frame {
namespace {

// A field of an entry: absent (missing or null), the value, or of another type.
enum class Field { absent, present, wrongType };

Field field(const QJsonObject& object, const char* key, QJsonValue::Type type, QJsonValue& value)
{
    value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return Field::absent;
    return value.type() == type ? Field::present : Field::wrongType;
}

// False only for a value of another type. An absent field returns true and leaves out untouched,
// which is how a member keeps its default.
bool readText(const QJsonObject& object, const char* key, QString& out)
{
    QJsonValue value;
    const Field found = field(object, key, QJsonValue::String, value);
    if (found == Field::present)
        out = value.toString();
    return found != Field::wrongType;
}

// "sha256:" + 64 hex digits; another algorithm is no digest to check against.
bool readDigest(const QJsonObject& object, std::optional<QByteArray>& out)
{
    QString digest;
    if (!readText(object, "digest", digest))
        return false;
    const QLatin1String prefix("sha256:");
    // A missing digest leaves the text empty and ends here too: the result is true with out unset,
    // so the asset stays but has nothing to be compared with.
    if (!digest.startsWith(prefix, Qt::CaseInsensitive))
        return true;
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    const QString digits = digest.mid(prefix.size());
    // Checked before decoding, since fromHex skips characters that are not hex digits; 64 digits
    // then give exactly 32 bytes.
    if (!hex.match(digits).hasMatch())
        return false;
    out = QByteArray::fromHex(digits.toLatin1());
    return true;
}

std::optional<ReleaseAsset> readAsset(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ReleaseAsset asset;
    if (!readText(object, "name", asset.name) || !readText(object, "browser_download_url", asset.downloadUrl)
        || !readDigest(object, asset.sha256))
        return std::nullopt;
    return asset;
}

std::optional<Release> readRelease(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Release release;
    if (!readText(object, "tag_name", release.tagName))
        return std::nullopt;
    QJsonValue found;
    switch (field(object, "prerelease", QJsonValue::Bool, found)) {
    case Field::wrongType:
        return std::nullopt;
    case Field::present:
        release.prerelease = found.toBool();
        break;
    case Field::absent:
        break;
    }
    switch (field(object, "assets", QJsonValue::Array, found)) {
    case Field::wrongType:
        return std::nullopt;
    case Field::present:
        for (const QJsonValue& entry : found.toArray())
            if (std::optional<ReleaseAsset> asset = readAsset(entry))
                release.assets.push_back(std::move(*asset));
        break;
    case Field::absent:
        break;
    }
    return release;
}

bool usableUrl(const QString& text, bool requireHttps)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (!requireHttps && scheme == QLatin1String("http"));
}

}  // namespace

std::vector<Release> parseReleaseFeed(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("the release feed is not valid JSON: ") + error.errorString());
    if (!document.isArray())
        throw Error(QStringLiteral("the release feed is not a JSON array"));
    std::vector<Release> releases;
    for (const QJsonValue& entry : document.array())
        if (std::optional<Release> release = readRelease(entry))
            releases.push_back(std::move(*release));
    return releases;
}

std::optional<ReleaseUpdate> newestUpdate(const std::vector<Release>& releases, const QString& currentVersion,
                                          const QString& assetName, bool requireHttps)
{
    // Feed order decides, not the highest version. With 1.4.2 running, a v1.6.0 that lacks the
    // asset is passed over, and a v1.5.0 after it that has the asset is returned.
    for (const Release& release : releases) {
        if (release.prerelease)
            continue;
        const QString version = releaseVersion(release.tagName);
        if (isNewerVersion(version, currentVersion) != true)
            continue;
        // Name and URL must fit on the same asset; one with the right name but an unusable URL
        // does not stop the search.
        for (const ReleaseAsset& asset : release.assets)
            if (asset.name == assetName && usableUrl(asset.downloadUrl, requireHttps))
                return ReleaseUpdate{version, asset.downloadUrl, asset.sha256};
    }
    return std::nullopt;
}

}  // namespace kaliro::frame
