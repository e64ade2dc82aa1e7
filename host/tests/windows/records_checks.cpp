// Conversions, scaling, the FWPM records of the DNS-leak guard and the system texts.
#include "host/dns_guard/dns_guard_records.h"
#include "host/dns_guard/filtering_engine_windows.h"
#include "host/dns_guard/fwpm_records_windows.h"
#include "host/tests/windows/host_windows_checks.h"
#include "host/tests/windows/windows_check.h"
#include "host/windows/utf8_windows.h"
#include "host/windows/win32_window_windows.h"

#include <objbase.h>

#include <string>

namespace kaliro::win32host::testing {

namespace {

std::wstring text(const GUID& guid)
{
    // The braced form takes 38 characters and a terminator, so 40 is enough. Its hex digits are
    // upper case, and the expected keys have to be written the same way.
    wchar_t buffer[40] = {};
    StringFromGUID2(guid, buffer, 40);
    return buffer;
}

bool isZero(const GUID& guid)
{
    return text(guid) == L"{00000000-0000-0000-0000-000000000000}";
}

// The provider key is expected in the provider itself, the sublayer and both filters, and the
// sublayer key in the sublayer and both filters. A change to either key shows up in several
// checks.
const wchar_t* kProviderKey = L"{F767313D-67B0-4BB0-AD4A-1D9A08664C11}";
const wchar_t* kSublayerKey = L"{C84DC26E-7500-45AE-8CDF-5B69CC4D1052}";

void checkScaling()
{
    struct Row {
        UINT dpi;
        unsigned value;
        int scaled;
    } rows[] = {{96, 10, 10}, {96, 1280, 1280}, {144, 10, 15}, {144, 1280, 1920}, {144, 720, 1080},
                {120, 10, 12}, {120, 1280, 1600}, {120, 720, 900}};
    // 96 DPI leaves a value as it is, 144 multiplies it by 1.5 (720 gives 1080) and 120 by 1.25.
    // The row with 10 at 120 DPI comes to 12.5 and expects 12, so the half is not rounded up.
    for (const Row& row : rows)
        CHECK(scaledToDpi(row.value, row.dpi) == row.scaled);
}

void checkUtf8()
{
    CHECK(utf8FromUtf16(nullptr).empty());
    CHECK(utf8FromUtf16(L"").empty());
    CHECK(utf8FromUtf16(L"kaliro://add") == "kaliro://add");
    // Covers each UTF-8 length from one to four bytes. The last character is a surrogate pair in
    // UTF-16 and has to come out as one four-byte sequence, not as two of three bytes.
    CHECK(utf8FromUtf16(L"K\u00e4\u4e2d\U0001F600") == "K\xC3\xA4\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // Built from numbers because a lone surrogate cannot be written as a universal character name.
    // One bad unit empties the whole result; the valid `a` and `b` around it are not kept.
    const wchar_t unpairedHigh[] = {L'a', 0xD800, L'b', 0};
    const wchar_t unpairedLow[] = {0xDC00, 0};
    CHECK(utf8FromUtf16(unpairedHigh).empty());
    CHECK(utf8FromUtf16(unpairedLow).empty());
}

void checkSessionProviderSublayer()
{
    const kaliro::dns_guard::FwpmSession session(kaliro::dns_guard::dnsGuardSession());
    const FWPM_SESSION0& s = session.record();
    CHECK(isZero(s.sessionKey));
    CHECK(std::wstring(s.displayData.name) == L"Kaliro Disable Default DNS Provider Session");
    CHECK(s.displayData.description == nullptr);
    // Objects added in a dynamic session are removed by the filtering engine when the session
    // ends. The literal beside the constant pins the value itself.
    CHECK(s.flags == FWPM_SESSION_FLAG_DYNAMIC && s.flags == 1);
    CHECK(s.txnWaitTimeoutInMSec == 5000);
    CHECK(s.processId == 0 && s.sid == nullptr && s.username == nullptr && !s.kernelMode);

    const kaliro::dns_guard::FwpmProvider provider(kaliro::dns_guard::dnsGuardProvider());
    const FWPM_PROVIDER0& p = provider.record();
    CHECK(text(p.providerKey) == kProviderKey);
    CHECK(std::wstring(p.displayData.name) == L"Kaliro Disable Default DNS Provider");
    CHECK(p.displayData.description == nullptr);
    CHECK(p.flags == 0 && p.providerData.size == 0 && p.providerData.data == nullptr && p.serviceName == nullptr);

    const kaliro::dns_guard::FwpmSublayer sublayer(kaliro::dns_guard::dnsGuardSublayer());
    const FWPM_SUBLAYER0& l = sublayer.record();
    CHECK(text(l.subLayerKey) == kSublayerKey);
    CHECK(std::wstring(l.displayData.name) == L"Kaliro Disable Default DNS Sublayer");
    CHECK(l.displayData.description == nullptr);
    CHECK(l.flags == 0 && l.weight == 0 && l.providerData.size == 0 && l.providerData.data == nullptr);
    // The provider key is a pointer in this record, unlike the sublayer's own key, so it is tested
    // before it is read.
    CHECK(l.providerKey && text(*l.providerKey) == kProviderKey);
}

void checkFilters()
{
    UINT8 appIdBytes[] = {1, 2, 3};
    // The filter refers to this blob by address, so the blob and its bytes have to outlive every
    // filter built below.
    FWP_BYTE_BLOB appId{sizeof(appIdBytes), appIdBytes};
    struct Row {
        kaliro::dns_guard::FilteringLayer layer;
        const wchar_t* layerKey;
    } rows[] = {{kaliro::dns_guard::FilteringLayer::aleAuthConnectV4, L"{C38D57D1-05A7-4C33-904F-7FBCEEE60E82}"},
                {kaliro::dns_guard::FilteringLayer::aleAuthConnectV6, L"{4A72393B-319F-44BC-84C3-BA54DCB3B6B4}"}};
    // Both layers have to give the same filter apart from the layer key.
    for (const Row& row : rows) {
        // 4000000000 is above 2147483647, so the value needs the full unsigned 32-bit range.
        const kaliro::dns_guard::FwpmFilter filter(kaliro::dns_guard::dnsGuardFilter(row.layer, kaliro::dns_guard::FilteringAppId{&appId}, 4000000000u));
        const FWPM_FILTER0& f = filter.record();
        CHECK(isZero(f.filterKey));
        CHECK(std::wstring(f.displayData.name) == L"kaliro block default dns nameserver");
        CHECK(std::wstring(f.displayData.description) == L"kaliro block default dns nameserver");
        CHECK(f.flags == 0 && f.providerData.size == 0 && f.providerData.data == nullptr);
        CHECK(f.providerKey && text(*f.providerKey) == kProviderKey);
        CHECK(text(f.layerKey) == row.layerKey);
        CHECK(text(f.subLayerKey) == kSublayerKey);
        // An empty weight leaves it to the filtering engine to assign one.
        CHECK(f.weight.type == FWP_EMPTY);
        CHECK(f.action.type == FWP_ACTION_BLOCK && f.action.type == 0x1001);
        CHECK(f.rawContext == 0);
        // Skips the rest of the row when the conditions are absent or their count differs, since
        // the indexing below would read past the array or through null.
        if (!CHECK(f.numFilterConditions == 3 && f.filterCondition))
            continue;
        // Conditions on different fields must all match. The filter therefore blocks only where
        // the first field is 53, the application differs from the blob and the last value differs
        // from 4000000000. The checks also fix their order in the array.
        const FWPM_FILTER_CONDITION0* c = f.filterCondition;
        CHECK(text(c[0].fieldKey) == L"{C35A604D-D22B-4E1A-91B4-68F674EE674B}");
        CHECK(c[0].matchType == FWP_MATCH_EQUAL && c[0].conditionValue.type == FWP_UINT16 && c[0].conditionValue.uint16 == 53);
        CHECK(text(c[1].fieldKey) == L"{D78E1E87-8644-4EA5-9437-D809ECEFC971}");
        CHECK(c[1].matchType == FWP_MATCH_NOT_EQUAL && c[1].conditionValue.type == FWP_BYTE_BLOB_TYPE);
        // Compares addresses, not bytes: the record has to point at the caller's blob rather than
        // at a copy.
        CHECK(c[1].conditionValue.byteBlob == &appId);
        CHECK(text(c[2].fieldKey) == L"{667FD755-D695-434A-8AF5-D3835A1259BC}");
        CHECK(c[2].matchType == FWP_MATCH_NOT_EQUAL && c[2].conditionValue.type == FWP_UINT32);
        CHECK(c[2].conditionValue.uint32 == 4000000000u);
    }
}

void checkSystemTexts()
{
    const std::string denied = kaliro::dns_guard::formatSystemMessage(ERROR_ACCESS_DENIED);
    // The system text keeps its closing line break. The emptiness test comes first because back()
    // on an empty string is undefined.
    CHECK(!denied.empty() && denied.back() == '\n');
    // A code with no system text gives an empty string, not a substitute message.
    CHECK(kaliro::dns_guard::formatSystemMessage(0x7FFF1234).empty());

    const std::wstring path = kaliro::dns_guard::getExecutablePath();
    const std::wstring name = L"host_windows_test.exe";
    // Only the end is compared, as the directory varies. The size test comes first so that the
    // subtraction cannot wrap around. Renaming the test executable means changing the name here as
    // well.
    CHECK(path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0);
}

}  // namespace

void checkConversionsAndRecords()
{
    checkScaling();
    checkUtf8();
    checkSessionProviderSublayer();
    checkFilters();
    checkSystemTexts();
}

}  // namespace kaliro::win32host::testing
