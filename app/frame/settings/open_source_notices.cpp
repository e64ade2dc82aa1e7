/*
 * Holds the data for the open-source notices: one table for the application's packages, another
 * for the core library's components, and a loader for the licence texts. The tables store only
 * resource paths built by license(); a text is read when loadLicenseText() is called with one of
 * them. Both tables are built on first use and last until the program ends, so callers may keep
 * references into them.
 */
#include "app/frame/settings/open_source_notices.h"

#include "app/base/error.h"

#include <QFile>

namespace kaliro::frame {
namespace {

// The ":/" prefix makes QFile read from the resources compiled into the program instead of the
// disk: "zlib.txt" becomes ":/assets/oss/zlib.txt". Whether the resource exists is not checked
// here; a wrong name shows up only when the text is loaded.
QString license(const char* file) { return QStringLiteral(":/assets/oss/") + QLatin1String(file); }

}  // namespace

// What data/app.so links, with the Debian 12 versions it is built against.
const std::vector<OpenSourcePackage>& openSourcePackages()
{
    // Each entry follows the field order of OpenSourcePackage: name, description, homepage,
    // repository, version, licence path, dependencies. All but the last two are plain strings, so
    // a swapped pair compiles unnoticed. A dependency is given by the exact `name` of another
    // entry in this table, as "Qt" is for Qt SVG, so renaming a package means changing each list
    // that mentions it. Versions are text in each project's own style ("20220623.1", "2022-06-01",
    // "3.0") and do not compare as numbers.
    static const std::vector<OpenSourcePackage> packages{
        {QStringLiteral("Qt"), QStringLiteral("Cross-platform application and UI framework: core, GUI, widgets, network"),
            QStringLiteral("https://www.qt.io"), QStringLiteral("https://code.qt.io/cgit/qt/qtbase.git"),
            QStringLiteral("6.4.2"), license("qt.txt"), {}},
        {QStringLiteral("Qt SVG"), QStringLiteral("SVG rendering for Qt"), QStringLiteral("https://www.qt.io"),
            QStringLiteral("https://code.qt.io/cgit/qt/qtsvg.git"), QStringLiteral("6.4.2"), license("qt_svg.txt"),
            {QStringLiteral("Qt")}},
        {QStringLiteral("Protocol Buffers"), QStringLiteral("Serialization of structured data"),
            QStringLiteral("https://protobuf.dev"), QStringLiteral("https://github.com/protocolbuffers/protobuf"),
            QStringLiteral("3.21.12"), license("protobuf.txt"), {}},
        {QStringLiteral("gRPC"), QStringLiteral("Remote procedure call framework"), QStringLiteral("https://grpc.io"),
            QStringLiteral("https://github.com/grpc/grpc"), QStringLiteral("1.51.1"), license("grpc.txt"),
            {QStringLiteral("Protocol Buffers"), QStringLiteral("Abseil"), QStringLiteral("RE2"), QStringLiteral("c-ares"),
                QStringLiteral("OpenSSL"), QStringLiteral("zlib")}},
        {QStringLiteral("Abseil"), QStringLiteral("C++ common libraries"), QStringLiteral("https://abseil.io"),
            QStringLiteral("https://github.com/abseil/abseil-cpp"), QStringLiteral("20220623.1"), license("abseil.txt"), {}},
        {QStringLiteral("RE2"), QStringLiteral("Regular expression library"), QStringLiteral("https://github.com/google/re2"),
            QStringLiteral("https://github.com/google/re2"), QStringLiteral("2022-06-01"), license("re2.txt"),
            {QStringLiteral("Abseil")}},
        {QStringLiteral("c-ares"), QStringLiteral("Asynchronous DNS resolver"), QStringLiteral("https://c-ares.org"),
            QStringLiteral("https://github.com/c-ares/c-ares"), QStringLiteral("1.18.1"), license("c_ares.txt"), {}},
        {QStringLiteral("SQLite"), QStringLiteral("Embedded SQL database engine"), QStringLiteral("https://sqlite.org"),
            QStringLiteral("https://sqlite.org/src"), QStringLiteral("3.40.1"), license("sqlite.txt"), {}},
        {QStringLiteral("OpenSSL"), QStringLiteral("Cryptography and TLS toolkit"), QStringLiteral("https://www.openssl.org"),
            QStringLiteral("https://github.com/openssl/openssl"), QStringLiteral("3.0"), license("openssl.txt"), {}},
        {QStringLiteral("QuaZip"), QStringLiteral("ZIP archives for Qt"), QStringLiteral("https://github.com/stachenov/quazip"),
            QStringLiteral("https://github.com/stachenov/quazip"), QStringLiteral("1.4"), license("quazip.txt"),
            {QStringLiteral("Qt"), QStringLiteral("zlib")}},
        {QStringLiteral("QtKeychain"), QStringLiteral("Secure storage of secrets for Qt"), QStringLiteral("https://github.com/frankosterfeld/qtkeychain"),
            QStringLiteral("https://github.com/frankosterfeld/qtkeychain"), QStringLiteral("0.13.2"), license("qtkeychain.txt"),
            {QStringLiteral("Qt")}},
        {QStringLiteral("zlib"), QStringLiteral("Compression library"), QStringLiteral("https://zlib.net"),
            QStringLiteral("https://github.com/madler/zlib"), QStringLiteral("1.2.13"), license("zlib.txt"), {}},
        {QStringLiteral("ICU"), QStringLiteral("Unicode and locale support"), QStringLiteral("https://icu.unicode.org"),
            QStringLiteral("https://github.com/unicode-org/icu"), QStringLiteral("72.1"), license("icu.txt"), {}},
        {QStringLiteral("flag-icons"), QStringLiteral("Country flags as SVG"), QStringLiteral("https://flagicons.lipis.dev"),
            QStringLiteral("https://github.com/lipis/flag-icons"), QStringLiteral("7.6.0"), license("flag_icons.txt"), {}},
    };
    return packages;
}

// What the core library links: its two gRPC services and their TLS, its HTTP client.
const std::vector<CoreComponent>& coreComponents()
{
    // Kept apart from the package table, though most licence files are shared: only
    // cpp_httplib.txt is used here alone. Renaming a shared file, such as zlib.txt, therefore
    // means changing both tables.
    static const std::vector<CoreComponent> components{
        {QStringLiteral("gRPC"), license("grpc.txt")},
        {QStringLiteral("Protocol Buffers"), license("protobuf.txt")},
        {QStringLiteral("Abseil"), license("abseil.txt")},
        {QStringLiteral("RE2"), license("re2.txt")},
        {QStringLiteral("c-ares"), license("c_ares.txt")},
        {QStringLiteral("OpenSSL"), license("openssl.txt")},
        {QStringLiteral("cpp-httplib"), license("cpp_httplib.txt")},
        {QStringLiteral("zlib"), license("zlib.txt")},
    };
    return components;
}

QString loadLicenseText(const QString& path)
{
    // The file is a local object, so it is closed on return and also when the throw below leaves
    // the function.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(file.errorString());
    // Decodes the bytes as UTF-8, which the licence files have to be stored in. An empty file
    // gives an empty string, not an error.
    return QString::fromUtf8(file.readAll());
}

}  // namespace kaliro::frame
