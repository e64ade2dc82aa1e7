/*
 * Copies the known keys of a JSON object into an XHTTP configuration message. applyXhttpExtra
 * parses the text and starts applySettings, which hands nested objects to applyXmux and
 * applyDownload. applyDownload calls applySettings again for its own extra object, this time with
 * downloads switched off, so the recursion ends there. Small readers check the JSON kind of a
 * value and throw through wrongKind. Fields are written as they are met, so the target may be
 * partly filled when a LinkError leaves.
 */
#include "platform/core_library/share_links/xhttp_extra.h"

#include "platform/core_library/share_links/link_error.h"
#include "platform/core_library/share_links/link_text.h"

#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>

#include <climits>
#include <cmath>
#include <optional>

namespace kaliro::devcore {

namespace {

using google::protobuf::Struct;
using google::protobuf::Value;
using zuel::transport::protocols::splithttp::DownConfig;
using zuel::transport::protocols::splithttp::RangeConfig;
using zuel::transport::protocols::splithttp::SplitHttpConfig;

// Being noreturn, it lets callers use an optional right after their check. The key can be any text
// from the link, such as a header name, so it is cut to 32 bytes and then made UTF-8 again.
[[noreturn]] void wrongKind(const std::string& key, const char* kind)
{
    throw LinkError("the XHTTP extra setting \"" + toUtf8(key.substr(0, 32)) + "\" is not " + kind);
}

// The pointer leads into `object` and is valid only while that object lives unchanged; null means
// the key is absent.
const Value* field(const Struct& object, const std::string& key)
{
    const auto found = object.fields().find(key);
    return found == object.fields().end() ? nullptr : &found->second;
}

// Both bounds are inclusive: with 1 to 65535, the value 65535 passes and 65536 does not. The
// result is nullopt for another JSON kind too, so callers choose the error text.
std::optional<int64_t> wholeNumber(const Value& value, int64_t low, int64_t high)
{
    if (value.kind_case() != Value::kNumberValue)
        return std::nullopt;
    const double number = value.number_value();
    // These tests must come before the cast, because converting NaN or an out-of-range double to
    // an integer is undefined.
    if (!std::isfinite(number) || number != std::floor(number) || number < double(low) || number > double(high))
        return std::nullopt;
    return static_cast<int64_t>(number);
}

std::optional<int32_t> rangeEnd(std::string_view text)
{
    // decimalNumber yields an unsigned 32-bit number, so its upper half has to be refused here
    // before it would turn negative as int32_t. Trimming allows "100 - 200".
    const std::optional<uint32_t> number = decimalNumber(trimmed(text));
    if (!number || *number > uint32_t(INT32_MAX))
        return std::nullopt;
    return static_cast<int32_t>(*number);
}

// Reads a range in one of three forms: 5 gives 5 to 5, "100-200" gives 100 to 200, and an object
// gives its two ends. Both ends lie between 0 and INT32_MAX and are in order on return.
RangeConfig rangeOf(const std::string& key, const Value& value)
{
    RangeConfig range;
    // A negative or fractional number fails here, matches neither of the next two kinds and ends
    // in the last branch as an error.
    if (const auto number = wholeNumber(value, 0, INT32_MAX)) {
        range.set_from(static_cast<int32_t>(*number));
        range.set_to(static_cast<int32_t>(*number));
    } else if (value.kind_case() == Value::kStringValue) {
        const std::string& text = value.string_value();
        const size_t dash = text.find('-');
        const auto from = rangeEnd(std::string_view(text).substr(0, dash));
        // Text without a dash is a single number used for both ends, so "7" gives 7 to 7.
        const auto to = dash == std::string::npos ? from : rangeEnd(std::string_view(text).substr(dash + 1));
        if (!from || !to)
            wrongKind(key, "a range");
        range.set_from(*from);
        range.set_to(*to);
    } else if (value.kind_case() == Value::kStructValue) {
        const Value* from = field(value.struct_value(), "from");
        const Value* to = field(value.struct_value(), "to");
        const auto low = from ? wholeNumber(*from, 0, INT32_MAX) : std::optional<int64_t>(0);
        // A missing `from` is 0 and a missing `to` equals `from`: {"from": 3} gives 3 to 3, {"to":
        // 9} gives 0 to 9, and {} gives 0 to 0. A `from` of the wrong kind stays nullopt and is
        // caught below.
        const auto high = to ? wholeNumber(*to, 0, INT32_MAX) : low;
        if (!low || !high)
            wrongKind(key, "a range");
        range.set_from(static_cast<int32_t>(*low));
        range.set_to(static_cast<int32_t>(*high));
    } else {
        wrongKind(key, "a range");
    }
    // Equal ends are allowed; "10-5" is refused and not swapped.
    if (range.from() > range.to())
        wrongKind(key, "a range from low to high");
    return range;
}

bool switchOf(const std::string& key, const Value& value)
{
    if (value.kind_case() != Value::kBoolValue)
        wrongKind(key, "true or false");
    return value.bool_value();
}

std::string textValue(const std::string& key, const Value& value)
{
    if (value.kind_case() != Value::kStringValue)
        wrongKind(key, "text");
    return value.string_value();
}

// Returns a reference into `value`, so it must not outlive the parsed JSON.
const Struct& objectOf(const std::string& key, const Value& value)
{
    if (value.kind_case() != Value::kStructValue)
        wrongKind(key, "an object");
    return value.struct_value();
}

// read(key, value) for every field; each reader picks the keys it knows.
template <typename Read>
void forEachField(const Struct& object, Read read)
{
    // A protobuf map has no fixed order of iteration, so a reader must not rely on one key coming
    // before another.
    for (const auto& [key, value] : object.fields())
        read(key, value);
}

// Each key that is present replaces its whole range; absent keys leave their fields unset.
void applyXmux(const Struct& object, zuel::transport::protocols::splithttp::XmuxConfig& xmux)
{
    forEachField(object, [&](const std::string& key, const Value& value) {
        if (key == "maxConcurrency")
            *xmux.mutable_maxconcurrency() = rangeOf(key, value);
        else if (key == "maxConnections")
            *xmux.mutable_maxconnections() = rangeOf(key, value);
        else if (key == "cMaxReuseTimes")
            *xmux.mutable_cmaxreusetimes() = rangeOf(key, value);
        else if (key == "hMaxRequestTimes")
            *xmux.mutable_hmaxrequesttimes() = rangeOf(key, value);
        else if (key == "hMaxReusableSecs")
            *xmux.mutable_hmaxreusablesecs() = rangeOf(key, value);
        else if (key == "hKeepAlivePeriod") {
            // Unlike the ranges, this number may be negative.
            const auto seconds = wholeNumber(value, INT32_MIN, INT32_MAX);
            if (!seconds)
                wrongKind(key, "a whole number");
            xmux.set_hkeepaliveperiod(*seconds);
        }
    });
}

// Declared ahead because applyDownload and applySettings call each other.
void applySettings(const Struct& object, SplitHttpConfig& split, bool withDownload);

void applyTls(const Struct& object, zuel::tls::TlsConfig& tls)
{
    forEachField(object, [&](const std::string& key, const Value& value) {
        if (key == "serverName")
            tls.set_servername(textValue(key, value));
        else if (key == "fingerprint")
            tls.set_imitate(textValue(key, value));
        else if (key == "allowInsecure")
            tls.set_allowinsecure(switchOf(key, value));
        else if (key == "alpn") {
            if (value.kind_case() != Value::kListValue)
                wrongKind(key, "a list");
            // The names are appended in the list's order, and an entry that is not text rejects
            // the whole link.
            for (const Value& protocol : value.list_value().values())
                tls.add_nextprotocol(textValue(key, protocol));
        }
    });
}

void applyReality(const Struct& object, zuel::transport::security::reality::RealityConfig& reality)
{
    forEachField(object, [&](const std::string& key, const Value& value) {
        if (key == "serverName")
            reality.set_servername(textValue(key, value));
        else if (key == "fingerprint")
            reality.set_fingerprint(textValue(key, value));
        else if (key == "publicKey")
            reality.set_pbk(textValue(key, value));
        else if (key == "shortId")
            reality.set_sid(textValue(key, value));
        else if (key == "spiderX")
            reality.set_spiderx(textValue(key, value));
    });
    // Checked after the walk, since a missing key never reaches the reader; an empty one is
    // refused as well.
    if (reality.pbk().empty())
        throw LinkError("REALITY needs a public key (publicKey)");
}

// The download direction: its own address, port, security and XHTTP settings; a nested
// download direction is not read (it would have no meaning there).
void applyDownload(const Struct& object, DownConfig& down)
{
    // Only noted during the walk and acted on afterwards, when the matching settings object can be
    // looked up whatever the order of the keys.
    std::string security;
    forEachField(object, [&](const std::string& key, const Value& value) {
        if (key == "address") {
            down.set_address(textValue(key, value));
        } else if (key == "port") {
            // Port 0 is refused along with anything above 65535.
            const auto port = wholeNumber(value, 1, 65535);
            if (!port)
                wrongKind(key, "a port");
            down.set_port(static_cast<uint32_t>(*port));
        } else if (key == "security") {
            security = lowerCase(textValue(key, value));
        } else if (key == "xhttpSettings") {
            const Struct& settings = objectOf(key, value);
            // Asking for the mutable message creates it, so an empty xhttpSettings object still
            // marks the download as having its own settings.
            SplitHttpConfig& split = *down.mutable_xhttpconfig();
            if (const Value* host = field(settings, "host"))
                split.set_host(textValue("host", *host));
            if (const Value* path = field(settings, "path"))
                split.set_path(textValue("path", *path));
            // The mode is fixed: a "mode" key in these settings is not read, and applySettings
            // below touches neither mode, host nor path.
            split.set_mode("auto");
            if (const Value* extra = field(settings, "extra"))
                applySettings(objectOf("extra", *extra), split, false);
        }
    });
    if (security == "tls") {
        // This selects TLS even when there is no tlsSettings object, which then leaves the TLS
        // fields at their defaults.
        auto& tls = *down.mutable_tls();
        if (const Value* settings = field(object, "tlsSettings"))
            applyTls(objectOf("tlsSettings", *settings), tls);
    } else if (security == "reality") {
        // Unlike TLS, REALITY cannot do without its settings, so their absence gives the same
        // error as an empty public key.
        const Value* settings = field(object, "realitySettings");
        if (!settings)
            throw LinkError("REALITY needs a public key (publicKey)");
        applyReality(objectOf("realitySettings", *settings), *down.mutable_reality());
    } else if (!security.empty() && security != "none") {
        // With empty security or "none", a tlsSettings or realitySettings object is ignored
        // without being checked.
        throw LinkError("the security \"" + toUtf8(security.substr(0, 32)) + "\" is not supported");
    }
}

// Shared by the link's main settings and those of its download direction; `withDownload` is true
// for the former only.
void applySettings(const Struct& object, SplitHttpConfig& split, bool withDownload)
{
    forEachField(object, [&](const std::string& key, const Value& value) {
        if (key == "headers") {
            // Header names are free, so none is unknown here; a value that is not text is reported
            // under the header's own name.
            forEachField(objectOf(key, value), [&](const std::string& name, const Value& header) {
                (*split.mutable_headers())[name] = textValue(name, header);
            });
        } else if (key == "xPaddingBytes") {
            *split.mutable_xpaddingbytes() = rangeOf(key, value);
        } else if (key == "noGRPCHeader") {
            split.set_nogrpcheader(switchOf(key, value));
        } else if (key == "noSSEHeader") {
            split.set_nosseheader(switchOf(key, value));
        } else if (key == "scMaxEachPostBytes") {
            *split.mutable_scmaxeachpostbytes() = rangeOf(key, value);
        } else if (key == "scMinPostsIntervalMs") {
            *split.mutable_scminpostsintervalms() = rangeOf(key, value);
        } else if (key == "scMaxBufferedPosts") {
            const auto posts = wholeNumber(value, 0, INT32_MAX);
            if (!posts)
                wrongKind(key, "a whole number");
            split.set_scmaxbufferedposts(*posts);
        } else if (key == "scStreamUpServerSecs") {
            *split.mutable_scstreamupserversecs() = rangeOf(key, value);
        } else if (key == "xmux") {
            applyXmux(objectOf(key, value), *split.mutable_xmux());
        } else if (key == "downloadSettings" && withDownload) {
            // When `withDownload` is false the key counts as unknown and is skipped without an
            // error.
            applyDownload(objectOf(key, value), *split.mutable_downloadsettings());
        }
    });
}

}  // namespace

void applyXhttpExtra(const std::string& json, SplitHttpConfig& split)
{
    Struct object;
    // The UTF-8 test runs before the parser sees the text. Up to here `split` is unchanged.
    if (!isUtf8(json) || !google::protobuf::util::JsonStringToMessage(json, &object).ok())
        throw LinkError("the XHTTP extra parameter is not a JSON object");
    applySettings(object, split, true);
}

}  // namespace kaliro::devcore
