#pragma once

#include "zuel/api.pb.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kaliro::devcore {

// A geo file that cannot be read, parsed or written; the text names the file.
class GeoFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A geo data file holds a list message whose field 1 repeats the entries; each entry
// has its code in field 1 and repeated items in field 2: zuel.common.geo.Domain
// messages in geosite files, zuel.common.geo.CIDR messages in geoip files. Other
// fields are skipped.
struct GeoEntry {
    std::string_view code;
    std::string_view payload;  // the whole entry, as stored
};

// Larger files are refused.
inline constexpr std::uintmax_t kMaxGeoFileSize = 512ull << 20;

// Reads the file at `path` one entry at a time, so that memory holds its largest
// entry, never the whole file, and calls `visit` with each; the views are valid during
// the call. Throws GeoFileError naming `path`
// when the file cannot be read or is not such a list (entries before the fault have
// been visited).
void forEachGeoEntry(const std::string& path, const std::function<void(const GeoEntry&)>& visit);
// Calls `visit` with each item of an entry that forEachGeoEntry gave, in their order.
void forEachGeoItem(const GeoEntry& entry, const std::function<void(std::string_view)>& visit);

// Writes the two destination files with only the entries of the given codes (letter
// case ignored: the files spell codes in capitals), each through a temporary name
// renamed over the old file. Both inputs are read and checked before anything is
// written; a failure leaves the old files as they were.
void processGeoFiles(const zuel::api::ProcessGeoFilesRequest& request);

// The countries of a geoip file: for each IP the first two-letter code whose
// networks hold it, "" for none or for text that is no IP. An IPv4 address is held
// by IPv4 networks only, an IPv6 one (IPv4-mapped included) by IPv6 networks only.
class GeoIpTable {
public:
    explicit GeoIpTable(const std::string& path);
    std::string countryOf(const std::string& ip) const;

    struct V6 {
        uint64_t high = 0, low = 0;
        auto operator<=>(const V6&) const = default;
    };
    // Addresses first to last, each of them held by the country `country` indexes and
    // by no country before it in the file.
    template <typename Address>
    struct Range {
        Address first, last;
        uint32_t country;
    };

private:
    // Apart and sorted by address: overlaps of networks are resolved at load, so that a
    // lookup is one binary search.
    std::vector<Range<uint32_t>> m_v4;
    std::vector<Range<V6>> m_v6;
    std::vector<std::string> m_codes;
};

}  // namespace kaliro::devcore
