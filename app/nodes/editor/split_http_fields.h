#pragma once

#include "app/nodes/editor/field_errors.h"
#include "app/nodes/editor/header_map.h"
#include "app/nodes/editor/range_fields.h"

#include "zuel/transport/protocols/splithttp.pb.h"

#include <QStringList>

#include <array>
#include <memory>

namespace kaliro::nodes::editor {

class DownloadSettingsFields;

enum class SplitHttpMode { autoMode, packetUp, streamOne, streamUp };
// "auto", "packet-up", "stream-one", "stream-up".
QString splitHttpModeText(SplitHttpMode mode);

// The SplitHTTP form, at the top level or nested inside the download settings
// (no mode choice there). Its ranges and Xmux settings are own messages started
// from the stored ones; ranges hidden by the mode or the closed Xmux section are
// not checked and keep their stored values.
class SplitHttpFields {
public:
    SplitHttpFields(const zuel::transport::protocols::splithttp::SplitHttpConfig* stored, bool nested);
    ~SplitHttpFields();
    SplitHttpFields(const SplitHttpFields&) = delete;
    SplitHttpFields& operator=(const SplitHttpFields&) = delete;

    QString host;
    QString path;
    HeaderMap headers;
    QString pendingKey;
    QString pendingValue;
    QString hKeepAlivePeriod;
    bool noGRPCHeader;
    bool xmuxShown = false;

    bool nested() const { return m_nested; }
    SplitHttpMode mode() const { return m_mode; }
    void setMode(SplitHttpMode mode) { m_mode = mode; }
    bool showsPostRanges() const;
    bool showsNoGRPCHeader() const;
    bool showsDownloadSettings() const;

    // The add button: stores the pending value under the pending key when either
    // is filled, and clears both.
    void addPendingHeader();

    RangeFields& xPaddingBytes() { return *m_xPadding; }
    RangeFields& scMaxEachPostBytes() { return *m_scMaxEachPost; }
    RangeFields& scMinPostsIntervalMs() { return *m_scMinPostsInterval; }
    // maxConcurrency, maxConnections, cMaxReuseTimes, hMaxRequestTimes, hMaxReusableSecs.
    RangeFields& xmuxRange(std::size_t index) { return *m_xmuxRanges[index]; }
    static const QStringList& xmuxRangeTitles();
    DownloadSettingsFields* downloadSettings() { return m_download.get(); }

    // Keys: the range titles ("xPaddingBytes.From"), "hKeepAlivePeriod" and "download.…".
    FieldErrors validate();
    zuel::transport::protocols::splithttp::SplitHttpConfig buildConfig() const;

private:
    zuel::transport::protocols::splithttp::SplitHttpConfig m_config;
    bool m_nested;
    SplitHttpMode m_mode = SplitHttpMode::autoMode;
    std::unique_ptr<RangeFields> m_xPadding;
    std::unique_ptr<RangeFields> m_scMaxEachPost;
    std::unique_ptr<RangeFields> m_scMinPostsInterval;
    std::array<std::unique_ptr<RangeFields>, 5> m_xmuxRanges;
    std::unique_ptr<DownloadSettingsFields> m_download;
};

}  // namespace kaliro::nodes::editor
