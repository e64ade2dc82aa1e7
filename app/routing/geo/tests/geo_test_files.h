#pragma once

#include "zuel/common/geo.pb.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>

namespace kaliro::routing::geotest {

// Geo list files in the layout the core reads: field 1 repeats the entries, each with
// its code in field 1 and its serialized items in field 2.
inline std::string lengthDelimited(int field, const std::string& payload)
{
    std::string out(1, static_cast<char>(field << 3 | 2));
    for (size_t size = payload.size();; size >>= 7) {
        out.push_back(static_cast<char>((size & 0x7F) | (size > 0x7F ? 0x80 : 0)));
        if (size <= 0x7F)
            break;
    }
    return out + payload;
}

inline std::string geoEntry(const std::string& code, const std::vector<std::string>& items)
{
    std::string entry = lengthDelimited(1, code);
    for (const std::string& item : items)
        entry += lengthDelimited(2, item);
    return lengthDelimited(1, entry);
}

inline std::string domain(const std::string& value)
{
    zuel::common::geo::Domain d;
    d.set_type(zuel::common::geo::RootDomain);
    d.set_value(value);
    return d.SerializeAsString();
}

inline std::string cidr(const char* address, unsigned prefix)
{
    zuel::common::geo::CIDR c;
    unsigned char bytes[16];
    const bool v4 = inet_pton(AF_INET, address, bytes) == 1;
    if (!v4)
        inet_pton(AF_INET6, address, bytes);
    c.set_ip(std::string(reinterpret_cast<const char*>(bytes), v4 ? 4 : 16));
    c.set_prefix(prefix);
    return c.SerializeAsString();
}

// A full geosite file: the codes the simplified file keeps and one it drops.
inline std::string fullGeosite()
{
    return geoEntry("CN", {domain("baidu.com")}) + geoEntry("GFW", {domain("google.com")}) + geoEntry("PRIVATE", {domain("lan")}) +
           geoEntry("CATEGORY-ADS", {domain("ads.example")});
}

// A full geoip file with a few countries and named lists.
inline std::string fullGeoip()
{
    return geoEntry("PRIVATE", {cidr("10.0.0.0", 8), cidr("127.0.0.0", 8)}) +
           geoEntry("CN", {cidr("1.0.1.0", 24), cidr("2400:3200::", 32)}) + geoEntry("JP", {cidr("1.0.16.0", 20)}) +
           geoEntry("GOOGLE", {cidr("8.8.8.0", 24)}) + geoEntry("US", {cidr("8.8.0.0", 16)});
}

inline QByteArray bytesOf(const std::string& s) { return QByteArray::fromStdString(s); }

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace kaliro::routing::geotest
