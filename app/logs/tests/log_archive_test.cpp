/*
 * Checks what a log upload is made of: the packed log directory, the JSON body, its signature and
 * the device fields. The archive tests fill a temporary directory, collect it, then unpack the
 * base64url text again and compare names and bytes, so they do not depend on how the zip is laid
 * out. They also hold collection to its promise that it only lists what may be deleted and leaves
 * the directory as it was. The signature is compared with one computed directly by OpenSSL over
 * the bytes expected to be signed.
 */
#include "app/logs/upload/log_archive.h"
#include "app/logs/upload/log_upload_payload.h"
#include "app/logs/upload/device_info.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <quazip.h>
#include <quazipfile.h>

#include <openssl/hmac.h>

#include <map>

namespace kaliro::logs {
namespace {

using Files = std::map<QString, QByteArray>;

// The entries of a base64url archive, by name.
Files entriesOf(const QString& archive)
{
    // With the abort flag, a character outside the base64url alphabet gives an empty result
    // instead of being skipped, so a wrongly encoded archive fails to open below.
    const QByteArray bytes =
        QByteArray::fromBase64(archive.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // An archive of no entries is its end record alone, which QuaZip writes but will not open.
    if (bytes.size() == 22 && bytes.startsWith("PK\x05\x06"))
        return {};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // Closed before QuaZip opens the same path, as the bytes may otherwise still sit in the write
    // buffer.
    out.close();
    QuaZip zip(path);
    EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
    Files entries;
    // Both calls return false when there is no further entry, which ends the loop. The map sorts
    // by name, so the order inside the archive plays no part in the comparison.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile entry(&zip);
        EXPECT_TRUE(entry.open(QIODevice::ReadOnly));
        entries[entry.getActualFileName()] = entry.readAll();
    }
    return entries;
}

// Hidden files are listed as well, because one of the cases logs to .core.
QStringList names(const QString& directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Sorted, so the tests do not pin the order in which files are listed for deletion.
QStringList baseNames(const QStringList& paths)
{
    QStringList out;
    for (const QString& path : paths)
        out << QFileInfo(path).fileName();
    out.sort();
    return out;
}

TEST(ZipLogDirectory, PacksMarkedFilesAndListsWhatGoesAfterTheUpload)
{
    // The bytes ff and fe never occur in UTF-8, and c3 lacks the byte that must follow it, so
    // decoding would not give the text back unchanged. The mark stands between them.
    const QByteArray notUtf8("\xff\xfe ERR \xc3", 8);
    struct Case {
        const char* name;
        Files files;
        LogMarker marker;
        bool deleteAll;
        QStringList keep;  // base names of the running core's files
        bool archive;  // an archive is made
        Files packed;
        QStringList deleted;
    };
    // Packing and deleting are decided separately. Packing needs the marker's text, ERR for
    // coreLog and the error sign for appLog in these cases, while LogMarker::any takes a file
    // without either. Deletion ignores the mark: with deleteAll every log goes except those in
    // keep; without it the first path stays, so of A, B and C only B and C are listed. A
    // zero-length file is never packed but may be deleted, and a directory with nothing else
    // yields no archive at all.
    const Case cases[] = {
        {"empty directory", {}, LogMarker::coreLog, false, {}, false, {}, {}},
        {"only zero-length files", {{"a.txt", ""}}, LogMarker::coreLog, true, {}, false, {}, {"a.txt"}},
        {"no marker: an archive without entries", {{"a.txt", "info"}}, LogMarker::coreLog, false, {}, true, {}, {}},
        {"keep-one: the path that sorts first stays",
         {{"A.txt", "ERR x"}, {"B.txt", "ok"}, {"C.txt", "ok"}},
         LogMarker::coreLog,
         false,
         {},
         true,
         {{"A.txt", "ERR x"}},
         {"B.txt", "C.txt"}},
        {"delete-all and the error mark",
         {{"latest.txt", "│ ⛔ tag"}, {"2025-6-3.txt", "none"}},
         LogMarker::appLog,
         true,
         {},
         true,
         {{"latest.txt", "│ ⛔ tag"}},
         {"2025-6-3.txt", "latest.txt"}},
        {"a file that is not UTF-8 is searched in its bytes",
         {{"x.txt", notUtf8}},
         LogMarker::coreLog,
         true,
         {},
         true,
         {{"x.txt", notUtf8}},
         {"x.txt"}},
        {"an earlier archive is neither packed nor counted",
         {{"app_logs_1.zip", "ERR"}, {"b.txt", "ERR"}},
         LogMarker::coreLog,
         true,
         {},
         true,
         {{"b.txt", "ERR"}},
         {"b.txt"}},
        {"the running core's file is packed but never deleted",
         {{"run.txt", "ERR now"}, {"old.txt", "ERR then"}},
         LogMarker::coreLog,
         true,
         {"run.txt"},
         true,
         {{"old.txt", "ERR then"}, {"run.txt", "ERR now"}},
         {"old.txt"}},
        {"a hidden debug file counts too", {{".core", "trace"}}, LogMarker::any, true, {}, true, {{".core", "trace"}}, {".core"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const auto& [name, bytes] : c.files) {
            // Scoped to the loop body, so each file is closed and fully written before the
            // directory is collected.
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QStringList keep;
        for (const QString& name : c.keep)
            keep << dir.filePath(name);
        // Taken before collecting, to show afterwards that neither a log has gone nor a temporary
        // zip has stayed.
        const QStringList before = names(dir.path());
        const LogDirectoryCollection collection = zipLogDirectory(dir.path(), c.marker, c.deleteAll, keep);
        EXPECT_EQ(collection.archive.has_value(), c.archive) << c.name;
        if (collection.archive) {
            EXPECT_EQ(entriesOf(*collection.archive), c.packed) << c.name;
        }
        EXPECT_EQ(baseNames(collection.deleteAfterUpload), c.deleted) << c.name;
        // Nothing is deleted yet, and the archive is gone again.
        EXPECT_EQ(names(dir.path()), before) << c.name;
    }
}

TEST(ZipLogDirectory, AnArchiveAboveTheLimitIsNoneAndSaysSo)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray noise(4096, '\0');
    // Random bytes hardly compress, so the 4099-byte log stays well above the limit of 1000 once
    // zipped; zeros would shrink below it. The fixed seed gives the same bytes on every run.
    QRandomGenerator random(7);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    // Without the ERR mark the file would not be packed, and the nearly empty archive would fit
    // the limit.
    file.write("ERR" + noise);
    file.close();
    const LogDirectoryCollection collection = zipLogDirectory(dir.path(), LogMarker::coreLog, true, {}, 1000);
    EXPECT_FALSE(collection.archive);
    // Tells this case apart from a directory that had nothing to pack, which has no archive
    // either.
    EXPECT_TRUE(collection.tooLarge);
    EXPECT_EQ(names(dir.path()), QStringList{QStringLiteral("big.txt")});
}

TEST(WriteZipArchive, SkipsMissingFilesAndFailsWhereItCannotWrite)
{
    QTemporaryDir dir;
    QFile a(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("alpha");
    a.close();
    const QString zip = dir.filePath(QStringLiteral("out.zip"));
    // The second path does not exist; it is left out, and the rest is still packed.
    writeZipArchive({a.fileName(), dir.filePath(QStringLiteral("missing.txt"))}, zip);
    QFile out(zip);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Encoded only so that entriesOf, which takes the upload's text form, can read the archive.
    EXPECT_EQ(entriesOf(base64Url(out.readAll())), (Files{{"a.txt", "alpha"}}));
    // A target that cannot be created throws, unlike a missing source, so a failed archive cannot
    // pass for an empty one.
    EXPECT_THROW(writeZipArchive({a.fileName()}, dir.filePath(QStringLiteral("no/such/dir/out.zip"))), std::runtime_error);
}

// The expected signature, computed without the code under test: HMAC-SHA256 gives 32 bytes,
// written as 64 lowercase hex digits.
QString opensslHmac(const QByteArray& bytes, const QByteArray& key)
{
    unsigned char digest[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
         digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

TEST(LogUploadBody, KeepsMemberOrderAndEscapesOnlyWhatJsonNeeds)
{
    struct Case {
        const char* name;
        LogUploadPayload payload;
        QString body;
    };
    const Case cases[] = {
        {"periodic: reason null",
         {"1.0.0", "windows", "7", "QUI=", "", "", std::nullopt},
         R"({"version":"1.0.0","platform":"windows","buildNumber":"7","appLog":"QUI=","tunnelLog":"","deviceInfo":"","reason":null})"},
        {"manual: quotes, backslash, control characters, non-ASCII and emoji",
         {"1", "windows", "2", "", "-_=", R"({"a":1})", QStringLiteral("say \"hi\"\\ \n\t\x01 网络 😀")},
         QStringLiteral(R"({"version":"1","platform":"windows","buildNumber":"2","appLog":"","tunnelLog":"-_=","deviceInfo":"{\"a\":1}",)"
                        R"("reason":"say \"hi\"\\ \n\t\u0001 网络 😀"})")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logUploadBody(c.payload), c.body) << c.name;
}

TEST(LogUploadSignature, SignsTheFirst1024UnitsAsOpenSslDoes)
{
    const QByteArray key = "0123456789abcdefghijklmnopqrstuvwx";
    const QString emoji = QStringLiteral("😀");
    struct Case {
        const char* name;
        QString body;
        QByteArray signedBytes;
    };
    // The limit counts UTF-16 units, not bytes. In the third case 1022 units and "xy" make 1024,
    // which is 3068 bytes in UTF-8, and the z is left out. In the last case the emoji takes units
    // 1024 and 1025, so the cut leaves half a pair, which converts to the three bytes of U+FFFD.
    const Case cases[] = {
        {"500 units: all of it", QString(500, QLatin1Char('a')), QByteArray(500, 'a')},
        {"5000 units: the first 1024", QString(1024, QLatin1Char('b')) + QString(3976, QLatin1Char('c')), QByteArray(1024, 'b')},
        {"non-ASCII counted in UTF-16 units", QString(1022, QStringLiteral("网").at(0)) + QStringLiteral("xyz"),
         QString(1022, QStringLiteral("网").at(0)).toUtf8() + "xy"},
        {"a pair split at the boundary is U+FFFD", QString(1023, QLatin1Char('d')) + emoji, QByteArray(1023, 'd') + "\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        const QString signature = logUploadSignature(c.body, key);
        EXPECT_EQ(signature, opensslHmac(c.signedBytes, key)) << c.name;
        EXPECT_EQ(signature.size(), 64) << c.name;
    }
}

TEST(LogUploadFields, PlatformNameAndDeviceInformation)
{
    EXPECT_EQ(sanitizedPlatformName(), QStringLiteral("windows"));
    // The ends are trimmed, a run of white space becomes one underscore, and characters other than
    // ASCII letters, digits, dot, hyphen and underscore are dropped. So "11 网/x" turns into
    // "11_x", and the tab and space before 11 give a single underscore.
    EXPECT_EQ(sanitizedPlatformName(QStringLiteral("  Win dows\t 11 网/x.y-z_ ")), QStringLiteral("Win_dows_11_x.y-z_"));
    // Missing information is an empty string, not the JSON word null.
    EXPECT_EQ(deviceInfoJson(std::nullopt), QString());
    EXPECT_EQ(deviceInfoJson(), QString()) << "no Windows information on this platform";
    EXPECT_EQ(deviceInfoJson(WindowsVersionInfo{10, 2, 1, "Windows 10 \"Pro\""}),
              QStringLiteral(R"({"majorVersion":10,"platformId":2,"productType":1,"productName":"Windows 10 \"Pro\""})"));
}

}  // namespace
}  // namespace kaliro::logs
