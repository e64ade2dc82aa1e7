/*
 * Tests the handling of geo data through the API server, with small geosite and geoip files
 * written to a temporary directory. One part filters both files down to the requested codes and
 * compares the outputs byte for byte, or checks that old outputs survive a failure. The other part
 * looks up countries by address, first at chosen boundaries and then against a plain search over
 * random networks. The server gets its geoip path before the file exists; the tests write the file
 * afterwards.
 */
#include "app/routing/geo/tests/geo_test_files.h"
#include "platform/core_library/tests/dev_core_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <random>

namespace kaliro::devcore::testing {
namespace {

using routing::geotest::bytesOf;
using routing::geotest::cidr;
using routing::geotest::domain;
using routing::geotest::fullGeoip;
using routing::geotest::fullGeosite;
using routing::geotest::geoEntry;
using routing::geotest::lengthDelimited;
using routing::geotest::readFile;
using routing::geotest::writeFile;

class DevCoreGeoTest : public DevCoreTest {
protected:
    void SetUp() override
    {
        DevCoreTest::SetUp();
        // The path names a file that is not there yet. A lookup fails until the test has written
        // it.
        stub = apiStub(startApi(path("geoip.dat")));
    }
    std::string path(const char* name) const { return dir.filePath(QLatin1String(name)).toStdString(); }
    // Sources and targets lie in the same directory under different names, so a test can check the
    // targets on their own and count the files left behind.
    zuel::api::ProcessGeoFilesRequest request(std::initializer_list<const char*> siteCodes, std::initializer_list<const char*> ipCodes)
    {
        zuel::api::ProcessGeoFilesRequest r;
        for (const char* code : siteCodes)
            r.add_geositecodes(code);
        for (const char* code : ipCodes)
            r.add_geoipcodes(code);
        r.set_geositepath(path("geosite.dat"));
        r.set_geoippath(path("geoip.dat"));
        r.set_dstgeositepath(path("geosite_simplified.dat"));
        r.set_dstgeoippath(path("geoip_simplified.dat"));
        return r;
    }
    grpc::Status process(const zuel::api::ProcessGeoFilesRequest& r)
    {
        // A ClientContext serves a single call, hence a new one here each time.
        grpc::ClientContext context;
        zuel::api::ProcessGeoFilesResponse response;
        return stub->ProcessGeoFiles(&context, r, &response);
    }
    QByteArray file(const char* name) const { return readFile(dir.filePath(QLatin1String(name))); }

    // Removed when the fixture is destroyed, which comes after TearDown has stopped and reset the
    // core.
    QTemporaryDir dir;
    std::unique_ptr<zuel::api::Api::Stub> stub;
};

TEST_F(DevCoreGeoTest, ProcessGeoFilesKeepsTheGivenCodesOnly)
{
    ASSERT_TRUE(writeFile(dir.filePath("geosite.dat"), bytesOf(fullGeosite())));
    ASSERT_TRUE(writeFile(dir.filePath("geoip.dat"), bytesOf(fullGeoip())));
    struct Case {
        const char* name;
        zuel::api::ProcessGeoFilesRequest request;
        std::string geosite;
        std::string geoip;
    };
    // Expected files are made by joining encoded entries, since a protobuf list is its entries one
    // after another. In the first case "cn" and "Gfw" select the entries CN and GFW, which keep
    // their own spelling. Codes that match nothing, or no codes at all, are not an error.
    const std::vector<Case> cases = {
        {"present codes, in any letter case", request({"cn", "Gfw"}, {"private", "jp"}),
         geoEntry("CN", {domain("baidu.com")}) + geoEntry("GFW", {domain("google.com")}),
         geoEntry("PRIVATE", {cidr("10.0.0.0", 8), cidr("127.0.0.0", 8)}) + geoEntry("JP", {cidr("1.0.16.0", 20)})},
        {"unknown codes", request({"nowhere"}, {"xx"}), "", ""},
        {"no codes", request({}, {}), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(process(c.request).ok());
        EXPECT_EQ(file("geosite_simplified.dat"), bytesOf(c.geosite));
        EXPECT_EQ(file("geoip_simplified.dat"), bytesOf(c.geoip));
    }
    // One call for each of the three cases.
    EXPECT_EQ(core.callCount("Api.ProcessGeoFiles"), 3);
    // The four are the two sources and the two simplified files; a leftover temporary file would
    // make it five.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4) << "no temporary file is left";
}

TEST_F(DevCoreGeoTest, UnreadableInputOrAnUnwritableTargetLeavesTheOldFiles)
{
    const std::string site = fullGeosite();
    ASSERT_TRUE(writeFile(dir.filePath("geoip.dat"), bytesOf(fullGeoip())));
    // The targets start with known text, so a write to either one shows in the comparisons below.
    ASSERT_TRUE(writeFile(dir.filePath("geosite_simplified.dat"), "old site"));
    ASSERT_TRUE(writeFile(dir.filePath("geoip_simplified.dat"), "old ip"));
    struct Case {
        const char* name;
        QByteArray geosite;
        bool writable;
    };
    // Each case breaks one thing. The first cuts 3 bytes off the end, so the last entry is shorter
    // than its length says. The second has a length of 2^25 - 1 with no bytes behind it. In the
    // third, the item ends inside a number whose last byte announces another.
    const std::vector<Case> cases = {
        {"truncated", bytesOf(site.substr(0, site.size() - 3)), true},
        {"a length past the end", QByteArray("\x0a\xff\xff\xff\x0f", 5), true},
        {"an entry whose item is no domain", bytesOf(geoEntry("CN", {std::string("\x08\xff", 2)})), true},
        {"a target that cannot be written", bytesOf(site), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(dir.filePath("geosite.dat"), c.geosite));
        zuel::api::ProcessGeoFilesRequest r = request({"cn"}, {"cn"});
        // Only the geoip target is out of reach here, yet the geosite target must keep its old
        // text too: the pair is replaced together or not at all.
        if (!c.writable)
            r.set_dstgeoippath(path("missing/directory/geoip_simplified.dat"));
        const grpc::Status status = process(r);
        EXPECT_EQ(status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
        EXPECT_FALSE(status.error_message().empty());
        EXPECT_EQ(file("geoip_simplified.dat"), "old ip");
        EXPECT_EQ(file("geosite_simplified.dat"), "old site");
    }
    // The last case left a well-formed geosite.dat behind, so the same call now succeeds. This
    // shows that the failures came from the input or the target and did not stick.
    EXPECT_EQ(process(request({}, {})).ok(), true) << "well-formed input again";
}

TEST_F(DevCoreGeoTest, GeoIpAnswersFromTheFileItWasStartedWith)
{
    zuel::api::GeoIPRequest geo;
    // Answers come back in the order of the addresses, one for each, also for text that is no
    // address.
    for (const char* ip : {"1.0.1.7", "2400:3200::1", "8.8.8.8", "10.1.2.3", "1.0.31.255", "192.0.2.1", "not an ip"})
        geo.add_ips(ip);
    zuel::api::GeoIPResponse countries;
    grpc::ClientContext noFile;
    // With no file to read, the whole call fails instead of answering that no country was found.
    EXPECT_EQ(stub->GeoIP(&noFile, geo, &countries).error_code(), grpc::StatusCode::FAILED_PRECONDITION);

    ASSERT_TRUE(writeFile(dir.filePath("geoip.dat"), bytesOf(fullGeoip())));
    // Scripted for a single address: its position gets "ZZ" while the others are still answered
    // from the file.
    core.scriptReply("Api.GeoIP", "192.0.2.1", "ZZ");
    grpc::ClientContext context;
    ASSERT_TRUE(stub->GeoIP(&context, geo, &countries).ok());
    // Named lists ("PRIVATE", "GOOGLE") are no countries; the first country that holds
    // the address wins; a script still answers first.
    EXPECT_EQ(std::vector<std::string>(countries.countries().begin(), countries.countries().end()),
              (std::vector<std::string>{"CN", "CN", "US", "", "JP", "ZZ", ""}));

    // A new file is read again; an entry's code may follow its items, and fields of
    // other kinds, in the list and in an entry, are skipped.
    const std::string varintField("\x18\x05", 2);
    // Puts one network before the code and one after it; both must count for DE. The number field
    // between them has field number 3, which the reader has to step over.
    const std::string entry = lengthDelimited(1, lengthDelimited(2, cidr("8.0.0.0", 8)) + varintField +
                                                     lengthDelimited(1, "DE") + lengthDelimited(2, cidr("9.0.0.0", 8)));
    // Written to the same path while the server runs, so the answers below show that no restart is
    // needed. The list also starts with two fields that are not entries.
    ASSERT_TRUE(writeFile(dir.filePath("geoip.dat"), bytesOf(varintField + lengthDelimited(2, "other") + entry)));
    zuel::api::GeoIPResponse again;
    grpc::ClientContext againContext;
    // The request is reused; without this the seven earlier addresses would be asked again.
    geo.clear_ips();
    geo.add_ips("8.8.8.8");
    geo.add_ips("9.9.9.9");
    ASSERT_TRUE(stub->GeoIP(&againContext, geo, &again).ok());
    EXPECT_EQ(std::vector<std::string>(again.countries().begin(), again.countries().end()), (std::vector<std::string>{"DE", "DE"}));
}

// Networks of different countries overlap, nest and touch; the answer at each address
// is the first country in the file whose networks hold it.
TEST_F(DevCoreGeoTest, GeoIpAnswersTheFirstCountryWhereNetworksOverlap)
{
    // GOOGLE spans the whole IPv4 range ahead of BB and CC, so it would take most IPv4 answers if
    // named lists counted as countries. AA stands in two entries, the second after CC, to check
    // that a country may come back later in the file. Two networks have host bits set, which must
    // be ignored.
    const std::string file = geoEntry("AA", {cidr("10.0.0.0", 16), cidr("10.2.255.255", 16), cidr("2001:db8::", 48)}) +
                             geoEntry("GOOGLE", {cidr("0.0.0.0", 0)}) +
                             geoEntry("BB", {cidr("10.0.0.0", 8), cidr("10.1.0.0", 16), cidr("172.16.0.7", 32), cidr("2001:db8::", 32)}) +
                             geoEntry("CC", {cidr("10.1.2.0", 24), cidr("0.0.0.0", 1), cidr("::", 0)}) +
                             geoEntry("AA", {cidr("255.255.255.255", 32)});
    ASSERT_TRUE(writeFile(dir.filePath("geoip.dat"), bytesOf(file)));
    // File order decides, not the narrowest network. An address in CC's /24 also lies in BB's /8
    // and /16, and BB stands first, so the answer is BB. In IPv6, AA's /48 covers just the part of
    // BB's /32 whose third group is 0; from group 1 on the answer is BB.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"10.0.0.0", "AA"},        // first address of a network both countries hold
        {"10.0.255.255", "AA"},    // its last address
        {"10.1.0.0", "BB"},        // just after it: the later country's wider network
        {"10.1.2.3", "BB"},        // a third country's network inside the second's
        {"10.2.0.0", "AA"},        // host bits of a network are ignored
        {"10.2.255.255", "AA"},
        {"10.3.0.0", "BB"},
        {"10.255.255.255", "BB"},  // last address of the wide network
        {"11.0.0.0", "CC"},        // past it, the /1 of the third country
        {"127.255.255.255", "CC"},
        {"128.0.0.0", ""},         // no match: named lists are no countries
        {"172.16.0.7", "BB"},      // a single address
        {"172.16.0.8", ""},
        {"255.255.255.255", "AA"}, // the highest address
        {"2001:db8::", "AA"},
        {"2001:db8:0:ffff:ffff:ffff:ffff:ffff", "AA"},
        {"2001:db8:1::", "BB"},
        {"2001:db8:ffff:ffff:ffff:ffff:ffff:ffff", "BB"},
        {"2001:db9::", "CC"},
        {"::ffff:128.0.0.1", "CC"},  // IPv4-mapped: held by IPv6 networks only
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "CC"},
        {"10.1.2", ""},
    };
    zuel::api::GeoIPRequest geo;
    std::vector<std::string> expected;
    for (const auto& [ip, country] : cases) {
        geo.add_ips(ip);
        expected.emplace_back(country);
    }
    zuel::api::GeoIPResponse countries;
    grpc::ClientContext context;
    ASSERT_TRUE(stub->GeoIP(&context, geo, &countries).ok());
    // Asserted first, so the loop below does not index past the answers.
    ASSERT_EQ(countries.countries_size(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(countries.countries(static_cast<int>(i)), expected[i]) << cases[i].first;
}

// Many random networks of five countries, nested and overlapping within 10.0.0.0/16:
// every answer is that of the rule "the first country with a network that holds it".
TEST_F(DevCoreGeoTest, GeoIpAgreesWithCheckingEveryNetwork)
{
    // A fixed seed gives the same networks and addresses in each run, so a failure can be
    // repeated.
    std::mt19937 random(11);
    struct Network {
        uint32_t address;
        unsigned prefix;
    };
    std::vector<std::vector<Network>> countries(5);
    std::string file;
    for (size_t c = 0; c < countries.size(); ++c) {
        std::vector<std::string> items;
        for (int i = 0; i < 40; ++i) {
            // The low 16 bits are random and the prefix is 16 plus 0 to 16, so it runs from a /16
            // to a single address at /32. Host bits are left in on purpose of the check: the
            // server has to ignore them.
            const Network network{0x0A000000u | static_cast<uint32_t>(random() % 0x10000), 16 + static_cast<unsigned>(random() % 17)};
            countries[c].push_back(network);
            const std::string text = "10.0." + std::to_string(network.address >> 8 & 0xFF) + "." + std::to_string(network.address & 0xFF);
            items.push_back(cidr(text.c_str(), network.prefix));
        }
        // The codes run from "AA" for index 0 to "AE" for index 4. They have two letters because
        // longer names are treated as lists, not countries.
        file += geoEntry(std::string{'A', static_cast<char>('A' + c)}, items);
    }
    ASSERT_TRUE(writeFile(dir.filePath("geoip.dat"), bytesOf(file)));
    zuel::api::GeoIPRequest geo;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        // Drawn from the same 65536 addresses as the networks, so the networks and their edges are
        // hit often.
        const uint32_t address = 0x0A000000u | static_cast<uint32_t>(random() % 0x10000);
        geo.add_ips("10.0." + std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF));
        std::string country;
        // The outer loop ends once a country is found, which gives the first one in file order.
        // The inner loop may match again, but then sets the same code.
        for (size_t c = 0; c < countries.size() && country.empty(); ++c)
            for (const Network& network : countries[c])
                if (((address ^ network.address) >> (32 - network.prefix)) == 0)
                    country = std::string{'A', static_cast<char>('A' + c)};
        expected.push_back(country);
    }
    zuel::api::GeoIPResponse countriesOf;
    grpc::ClientContext context;
    ASSERT_TRUE(stub->GeoIP(&context, geo, &countriesOf).ok());
    ASSERT_EQ(countriesOf.countries_size(), geo.ips_size());
    for (int i = 0; i < geo.ips_size(); ++i)
        ASSERT_EQ(countriesOf.countries(i), expected[static_cast<size_t>(i)]) << geo.ips(i);
}

}  // namespace
}  // namespace kaliro::devcore::testing
