/*
 * Streams country and domain lists in protobuf wire format from disk, copies chosen entries into
 * new files, and builds a table that maps an IP to a country code. forEachGeoEntry is the common
 * way in: it pulls one entry at a time through GeoFileStream, checks its fields with WireReader
 * and hands it to a visitor, which calls forEachGeoItem for the items inside. processGeoFiles
 * filters both inputs in memory before replaceFiles touches a destination. The GeoIpTable
 * constructor collects networks as address ranges, which apart turns into sorted ranges without
 * overlap for countryOf to search.
 */
#include "platform/core_library/geo_files.h"

#include "zuel/common/geo.pb.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unordered_set>

namespace kaliro::devcore {
namespace {

namespace fs = std::filesystem;

// Reads protobuf's wire format from a byte range; every length is checked against
// what is left, so a truncated or forged length cannot read past the end.
class WireReader {
public:
    explicit WireReader(std::string_view bytes) : m_rest(bytes) {}
    bool atEnd() const { return m_rest.empty(); }

    // False when the bytes are not well formed.
    bool next(uint32_t& field, uint32_t& wireType)
    {
        uint64_t tag = 0;
        // A tag is the field number shifted left by three plus the wire type, so 0x0A is field 1,
        // type 2. Number 0 is not legal in protobuf, and a tag above 32 bits would be cut by the
        // casts below.
        if (!varint(tag) || tag >> 32 || (tag >> 3) == 0)
            return false;
        field = static_cast<uint32_t>(tag >> 3);
        wireType = static_cast<uint32_t>(tag & 7);
        return true;
    }
    bool lengthDelimited(std::string_view& value)
    {
        uint64_t length = 0;
        if (!varint(length) || length > m_rest.size())
            return false;
        value = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        return true;
    }
    bool skip(uint32_t wireType)
    {
        uint64_t ignored = 0;
        std::string_view ignoredBytes;
        switch (wireType) {
        case 0: return varint(ignored);
        case 1: return fixed(8);
        case 2: return lengthDelimited(ignoredBytes);
        case 5: return fixed(4);
        // Types 3 and 4, the old group markers, and the unassigned 6 and 7 give no length to skip
        // by, so they count as malformed.
        default: return false;
        }
    }

private:
    bool varint(uint64_t& value)
    {
        value = 0;
        // Seven bits come from each byte, lowest group first: AC 02 gives 0x2C + (2 << 7) = 300.
        // Shifts 0 to 63 allow ten bytes; a tenth that still has its top bit set fails.
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_rest.empty())
                return false;
            const auto byte = static_cast<unsigned char>(m_rest.front());
            m_rest.remove_prefix(1);
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }
    bool fixed(size_t size)
    {
        if (m_rest.size() < size)
            return false;
        m_rest.remove_prefix(size);
        return true;
    }

    std::string_view m_rest;
};

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

GeoFileError unreadable(const std::string& path) { return GeoFileError("cannot parse the geo file \"" + path + "\""); }

void appendVarint(std::string& out, uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// The entries of the wanted codes, as a list of the same layout; each of their items
// must parse as `Item`.
template <typename Item>
std::string filtered(const std::string& path, const google::protobuf::RepeatedPtrField<std::string>& codes)
{
    std::unordered_set<std::string> wanted;
    for (const std::string& code : codes)
        wanted.insert(lowered(code));
    std::string out;
    // One message serves all items, since ParseFromArray clears it before each parse; the result
    // is only a check and is never read.
    Item item;
    forEachGeoEntry(path, [&](const GeoEntry& entry) {
        if (!wanted.count(lowered(entry.code)))
            return;
        forEachGeoItem(entry, [&](std::string_view raw) {
            if (!item.ParseFromArray(raw.data(), static_cast<int>(raw.size())))
                throw unreadable(path);
        });
        out.push_back(0x0A);  // field 1, length-delimited
        appendVarint(out, entry.payload.size());
        out.append(entry.payload);
    });
    return out;
}

// A geo file's top-level fields read from the disk in order, each value into a buffer
// the caller reuses: only one entry is in memory at a time, never the whole file.
class GeoFileStream {
public:
    explicit GeoFileStream(const std::string& path) : m_path(path)
    {
        std::error_code error;
        m_left = fs::file_size(path, error);
        if (error)
            throw GeoFileError("cannot read the geo file \"" + path + "\": " + error.message());
        if (m_left > kMaxGeoFileSize)
            throw GeoFileError("the geo file \"" + path + "\" is too large");
        m_in.open(path, std::ios::binary);
        if (!m_in)
            throw GeoFileError("cannot read the geo file \"" + path + "\"");
    }
    bool atEnd() const { return m_left == 0; }

    void next(uint32_t& field, uint32_t& wireType)
    {
        const uint64_t tag = varint();
        if (tag >> 32 || (tag >> 3) == 0)
            throw unreadable(m_path);
        field = static_cast<uint32_t>(tag >> 3);
        wireType = static_cast<uint32_t>(tag & 7);
    }
    std::string_view lengthDelimited(std::string& buffer)
    {
        const uint64_t length = varint();
        // Checked before the resize, so a false length cannot ask for more memory than the file
        // has bytes left.
        if (length > m_left)
            throw unreadable(m_path);
        buffer.resize(length);
        read(buffer.data(), length);
        return buffer;
    }
    void skip(uint32_t wireType)
    {
        switch (wireType) {
        case 0: varint(); return;
        case 1: ignore(8); return;
        case 2: ignore(varint()); return;
        case 5: ignore(4); return;
        default: throw unreadable(m_path);
        }
    }

private:
    uint64_t varint()
    {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            char byte = 0;
            read(&byte, 1);
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value;
        }
        throw unreadable(m_path);
    }
    // Past the size the file had when opened is a truncated list.
    void read(char* out, uint64_t size)
    {
        if (size > m_left)
            throw unreadable(m_path);
        if (!m_in.read(out, static_cast<std::streamsize>(size)))
            throw GeoFileError("cannot read the geo file \"" + m_path + "\"");
        m_left -= size;
    }
    void ignore(uint64_t size)
    {
        if (size > m_left)
            throw unreadable(m_path);
        if (!m_in.ignore(static_cast<std::streamsize>(size)))
            throw GeoFileError("cannot read the geo file \"" + m_path + "\"");
        m_left -= size;
    }

    // A reference, not a copy: the string given to the constructor must outlive the stream.
    const std::string& m_path;
    std::ifstream m_in;
    uint64_t m_left = 0;
};

// `bytes` in a new temporary file beside `path`; returns its path.
fs::path writeTemporary(const std::string& path, const std::string& bytes)
{
    std::random_device random;
    // Sharing the target's directory normally keeps the later rename within one file system, where
    // it can replace the old file in one step.
    const fs::path temporary = path + ".tmp." + std::to_string(random());
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so a full disk may show only here; the stream state
    // is tested afterwards for that reason.
    out.close();
    if (!out) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw GeoFileError("cannot write the geo file \"" + path + "\"");
    }
    return temporary;
}

// Both files written before either replaces its old one.
void replaceFiles(const std::string& firstPath, const std::string& first, const std::string& secondPath, const std::string& second)
{
    const fs::path firstTemporary = writeTemporary(firstPath, first);
    std::error_code ignored;
    fs::path secondTemporary;
    try {
        secondTemporary = writeTemporary(secondPath, second);
    } catch (...) {
        fs::remove(firstTemporary, ignored);
        throw;
    }
    for (const auto& [temporary, target] : {std::pair(firstTemporary, firstPath), std::pair(secondTemporary, secondPath)}) {
        std::error_code error;
        fs::rename(temporary, target, error);
        if (error) {
            fs::remove(firstTemporary, ignored);
            fs::remove(secondTemporary, ignored);
            throw GeoFileError("cannot write the geo file \"" + target + "\": " + error.message());
        }
    }
}

// The first `size` bytes at `bytes` as a number, most significant first.
uint64_t bigEndian(const void* bytes, size_t size)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = value << 8 | static_cast<const unsigned char*>(bytes)[i];
    return value;
}

// The first and last address of the network whose leading `prefix` of `width` bits
// are those of `address`; the bits after the prefix are ignored.
std::pair<uint64_t, uint64_t> network(uint64_t address, unsigned prefix, unsigned width)
{
    const uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    const uint64_t host = prefix >= width ? 0 : all >> prefix;
    return {address & ~host & all, (address | host) & all};
}

// The low half borrows from or carries into the high half when it wraps: before {1, 0} comes {0,
// all ones}. Callers must not pass the lowest address here, nor the highest to after.
GeoIpTable::V6 before(GeoIpTable::V6 address) { return {address.high - (address.low == 0), address.low - 1}; }
GeoIpTable::V6 after(GeoIpTable::V6 address) { return {address.high + (address.low == ~uint64_t{0}), address.low + 1}; }
uint32_t before(uint32_t address) { return address - 1; }
uint32_t after(uint32_t address) { return address + 1; }
bool isHighest(GeoIpTable::V6 address) { return address == GeoIpTable::V6{~uint64_t{0}, ~uint64_t{0}}; }
bool isHighest(uint32_t address) { return address == ~uint32_t{0}; }

// The networks, in any order and overlapping, as ranges apart and sorted whose
// country is, at each address, the first country (the lowest index) that holds it;
// neighbours of one country are joined. One sweep over the starts and ends, with the
// networks that hold the current address in a heap by country: n log n.
template <typename Address>
std::vector<GeoIpTable::Range<Address>> apart(std::vector<GeoIpTable::Range<Address>> networks)
{
    using Range = GeoIpTable::Range<Address>;
    std::sort(networks.begin(), networks.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    // The standard heap keeps its greatest element on top, so the order is reversed to bring the
    // lowest country index there.
    const auto later = [](const Range& a, const Range& b) { return a.country > b.country; };
    std::vector<Range> holding;  // a heap, the first country on top; its ranges may have ended
    std::vector<Range> out;
    size_t next = 0;
    Address at{};
    while (next < networks.size() || !holding.empty()) {
        // Nothing holds the current address, so the sweep jumps over the gap to the next network;
        // the loop condition ensures one is left.
        if (holding.empty())
            at = networks[next].first;
        for (; next < networks.size() && networks[next].first <= at; ++next) {
            holding.push_back(networks[next]);
            std::push_heap(holding.begin(), holding.end(), later);
        }
        // Only an ended range on top matters. Ones buried deeper stay until they surface, which
        // spares a search through the heap.
        while (!holding.empty() && holding.front().last < at) {
            std::pop_heap(holding.begin(), holding.end(), later);
            holding.pop_back();
        }
        if (holding.empty())
            continue;
        const Range& top = holding.front();
        // Up to where the first country's network ends or the next network starts.
        Address last = top.last;
        // A network starting inside the top one cuts the piece short, because it may belong to an
        // earlier country. With country 1 on 0-99 and country 0 on 10-19, the pieces are 0-9 for
        // 1, 10-19 for 0 and 20-99 for 1. Starts up to `at` are already in the heap, so the next
        // one lies above it and `last` never falls below `at`.
        if (next < networks.size() && networks[next].first <= last)
            last = before(networks[next].first);
        // Pieces split at a start that changed nothing are joined again, as are networks of one
        // country that touch.
        if (!out.empty() && out.back().country == top.country && after(out.back().last) == at)
            out.back().last = last;
        else
            out.push_back({at, last, top.country});
        // Here after would wrap to zero and the sweep would start over, although no address is
        // left to cover.
        if (isHighest(last))
            break;
        at = after(last);
    }
    out.shrink_to_fit();
    return out;
}

template <typename Address>
std::string countryAt(const std::vector<GeoIpTable::Range<Address>>& ranges, Address address, const std::vector<std::string>& codes)
{
    // Finds the first range that starts above the address; the one before it is the only
    // candidate, and its end decides. When there is no earlier range, the test returns before the
    // decrement.
    auto range = std::upper_bound(ranges.begin(), ranges.end(), address, [](const Address& a, const auto& r) { return a < r.first; });
    if (range == ranges.begin() || (--range)->last < address)
        return {};
    return codes[range->country];
}


}  // namespace

void forEachGeoEntry(const std::string& path, const std::function<void(const GeoEntry&)>& visit)
{
    GeoFileStream file(path);
    std::string buffer;
    while (!file.atEnd()) {
        uint32_t field = 0, type = 0;
        file.next(field, type);
        if (field != 1 || type != 2) {
            file.skip(type);
            continue;
        }
        GeoEntry entry;
        entry.payload = file.lengthDelimited(buffer);
        WireReader fields(entry.payload);
        while (!fields.atEnd()) {
            std::string_view value;
            if (!fields.next(field, type))
                throw unreadable(path);
            // Items are stepped over here just to check their lengths. If the code field repeats,
            // the last one wins, as in protobuf.
            if ((field == 1 || field == 2) && type == 2) {
                if (!fields.lengthDelimited(value))
                    throw unreadable(path);
                if (field == 1)
                    entry.code = value;
            } else if (!fields.skip(type)) {
                throw unreadable(path);
            }
        }
        // Runs after the whole payload has been checked, which lets forEachGeoItem ignore the
        // results of its reads. The next round reuses the buffer, so a visitor must copy what it
        // keeps.
        visit(entry);
    }
}

void forEachGeoItem(const GeoEntry& entry, const std::function<void(std::string_view)>& visit)
{
    WireReader fields(entry.payload);
    uint32_t field = 0, type = 0;
    // forEachGeoEntry has checked every field of the payload.
    while (fields.next(field, type)) {
        std::string_view value;
        if ((field == 1 || field == 2) && type == 2) {
            fields.lengthDelimited(value);
            if (field == 2)
                visit(value);
        } else {
            fields.skip(type);
        }
    }
}

void processGeoFiles(const zuel::api::ProcessGeoFilesRequest& request)
{
    const std::string geosite = filtered<zuel::common::geo::Domain>(request.geositepath(), request.geositecodes());
    const std::string geoip = filtered<zuel::common::geo::CIDR>(request.geoippath(), request.geoipcodes());
    replaceFiles(request.dstgeositepath(), geosite, request.dstgeoippath(), geoip);
}

GeoIpTable::GeoIpTable(const std::string& path)
{
    std::vector<Range<uint32_t>> v4;
    std::vector<Range<V6>> v6;
    zuel::common::geo::CIDR cidr;
    forEachGeoEntry(path, [&](const GeoEntry& entry) {
        if (entry.code.size() != 2)
            return;
        // The index grows in file order, and apart prefers the lowest, so the earlier entry wins
        // where networks overlap.
        const auto country = static_cast<uint32_t>(m_codes.size());
        m_codes.emplace_back(entry.code);
        forEachGeoItem(entry, [&](std::string_view item) {
            if (!cidr.ParseFromArray(item.data(), static_cast<int>(item.size())))
                throw unreadable(path);
            const std::string& ip = cidr.ip();
            // A network whose address is neither 4 nor 16 bytes, or whose prefix is too long for
            // it, is dropped without an error.
            if (ip.size() == 4 && cidr.prefix() <= 32) {
                const auto [first, last] = network(bigEndian(ip.data(), 4), cidr.prefix(), 32);
                v4.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(last), country});
            } else if (ip.size() == 16 && cidr.prefix() <= 128) {
                // The prefix is split over the two halves: /48 gives 48 and 0, so the low half
                // spans everything; /80 gives 64 and 16, so the high half is fixed.
                const auto [highFirst, highLast] = network(bigEndian(ip.data(), 8), std::min(cidr.prefix(), 64u), 64);
                const auto [lowFirst, lowLast] = network(bigEndian(ip.data() + 8, 8), cidr.prefix() - std::min(cidr.prefix(), 64u), 64);
                v6.push_back({{highFirst, lowFirst}, {highLast, lowLast}, country});
            }
        });
    });
    m_v4 = apart(std::move(v4));
    m_v6 = apart(std::move(v6));
}

std::string GeoIpTable::countryOf(const std::string& ip) const
{
    // Sixteen bytes fit either family; inet_pton writes 4 for IPv4 and 16 for IPv6, most
    // significant first, as bigEndian expects.
    unsigned char address[16];
    if (inet_pton(AF_INET, ip.c_str(), address) == 1)
        return countryAt(m_v4, static_cast<uint32_t>(bigEndian(address, 4)), m_codes);
    if (inet_pton(AF_INET6, ip.c_str(), address) == 1)
        return countryAt(m_v6, V6{bigEndian(address, 8), bigEndian(address + 8, 8)}, m_codes);
    return {};
}

}  // namespace kaliro::devcore
