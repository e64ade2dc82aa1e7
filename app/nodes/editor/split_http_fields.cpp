/*
 * Edits split HTTP settings, either as a full form or nested without mode and download choices.
 * The constructor copies the stored message into m_config and binds the range forms to its
 * submessages. validate() writes the ranges into m_config, and buildConfig() copies that and adds
 * the remaining fields, so validate() has to run first. The mode decides which parts are shown,
 * checked and, for the download settings, saved.
 */
#include "app/nodes/editor/split_http_fields.h"

#include "app/nodes/editor/download_settings_fields.h"
#include "app/nodes/editor/integer_text.h"

namespace kaliro::nodes::editor {

using zuel::transport::protocols::splithttp::SplitHttpConfig;

// The constructor also uses these texts in reverse to recognise a stored mode, so changing one
// affects both reading and writing.
QString splitHttpModeText(SplitHttpMode mode)
{
    switch (mode) {
    case SplitHttpMode::packetUp:
        return QStringLiteral("packet-up");
    case SplitHttpMode::streamOne:
        return QStringLiteral("stream-one");
    case SplitHttpMode::streamUp:
        return QStringLiteral("stream-up");
    case SplitHttpMode::autoMode:
        break;
    }
    return QStringLiteral("auto");
}

const QStringList& SplitHttpFields::xmuxRangeTitles()
{
    // The order must match m_xmuxRanges, because validate() uses the same index for a title and
    // its range.
    static const QStringList titles{QStringLiteral("maxConcurrency"), QStringLiteral("maxConnections"),
                                    QStringLiteral("cMaxReuseTimes"), QStringLiteral("hMaxRequestTimes"),
                                    QStringLiteral("hMaxReusableSecs")};
    return titles;
}

SplitHttpFields::SplitHttpFields(const SplitHttpConfig* stored, bool nested) : m_nested(nested)
{
    if (stored)
        m_config = *stored;
    host = QString::fromStdString(m_config.host());
    path = QString::fromStdString(m_config.path());
    for (const auto& [name, value] : m_config.headers())
        headers.set(QString::fromStdString(name), QString::fromStdString(value));
    noGRPCHeader = m_config.nogrpcheader();
    const std::int64_t keepAlive = m_config.xmux().hkeepaliveperiod();
    // Zero is shown as empty text, the form's way of saying unset.
    hKeepAlivePeriod = keepAlive == 0 ? QString() : QString::number(keepAlive);
    if (!nested) {
        for (SplitHttpMode mode : {SplitHttpMode::packetUp, SplitHttpMode::streamOne, SplitHttpMode::streamUp}) {
            // A stored text that matches none of the three leaves m_mode at its initial value.
            if (QString::fromStdString(m_config.mode()) == splitHttpModeText(mode))
                m_mode = mode;
        }
    }
    // The range forms hold references into m_config, so it must be filled before this point and
    // not have these submessages cleared later. The mutable accessors also create submessages the
    // stored config lacked.
    m_xPadding = std::make_unique<RangeFields>(*m_config.mutable_xpaddingbytes());
    m_scMaxEachPost = std::make_unique<RangeFields>(*m_config.mutable_scmaxeachpostbytes());
    m_scMinPostsInterval = std::make_unique<RangeFields>(*m_config.mutable_scminpostsintervalms());
    auto* xmux = m_config.mutable_xmux();
    m_xmuxRanges = {std::make_unique<RangeFields>(*xmux->mutable_maxconcurrency()),
                    std::make_unique<RangeFields>(*xmux->mutable_maxconnections()),
                    std::make_unique<RangeFields>(*xmux->mutable_cmaxreusetimes()),
                    std::make_unique<RangeFields>(*xmux->mutable_hmaxrequesttimes()),
                    std::make_unique<RangeFields>(*xmux->mutable_hmaxreusablesecs())};
    // m_download stays null in a nested form; its uses are guarded by showsDownloadSettings(),
    // which is false there. An unset field in a stored message yields protobuf's default instance,
    // not a null pointer.
    if (!nested)
        m_download = std::make_unique<DownloadSettingsFields>(stored ? &stored->downloadsettings() : nullptr);
}

// Defined here because destroying a unique_ptr needs the complete DownloadSettingsFields type,
// which this file includes.
SplitHttpFields::~SplitHttpFields() = default;

// Outside a nested form, packet-up shows the post ranges, stream-one the gRPC header switch,
// stream-up that switch and the download settings, and auto all three.
bool SplitHttpFields::showsPostRanges() const
{
    return !m_nested && (m_mode == SplitHttpMode::packetUp || m_mode == SplitHttpMode::autoMode);
}

bool SplitHttpFields::showsNoGRPCHeader() const
{
    return !m_nested && m_mode != SplitHttpMode::packetUp;
}

bool SplitHttpFields::showsDownloadSettings() const
{
    return !m_nested && (m_mode == SplitHttpMode::streamUp || m_mode == SplitHttpMode::autoMode);
}

void SplitHttpFields::addPendingHeader()
{
    // A value without a key is still added here, whereas validate() commits the pending pair just
    // when the key is filled.
    if (pendingKey.isEmpty() && pendingValue.isEmpty())
        return;
    headers.set(pendingKey, pendingValue);
    pendingKey.clear();
    pendingValue.clear();
}

FieldErrors SplitHttpFields::validate()
{
    FieldErrors errors;
    // A header typed but not added yet is committed by the check of "Key".
    if (!pendingKey.isEmpty())
        headers.set(pendingKey, pendingValue);
    addErrors(errors, QStringLiteral("xPaddingBytes"), m_xPadding->validate());
    // Hidden ranges are not checked or rewritten, so m_config keeps their earlier values and
    // buildConfig() still saves them.
    if (showsPostRanges()) {
        addErrors(errors, QStringLiteral("scMaxEachPostBytes"), m_scMaxEachPost->validate());
        addErrors(errors, QStringLiteral("scMinPostsIntervalMs"), m_scMinPostsInterval->validate());
    }
    if (showsDownloadSettings())
        addErrors(errors, QStringLiteral("download"), m_download->validate());
    // While xmux is not shown, its texts are ignored and the stored xmux numbers stay.
    if (xmuxShown) {
        for (std::size_t i = 0; i < m_xmuxRanges.size(); ++i)
            addErrors(errors, xmuxRangeTitles()[qsizetype(i)], m_xmuxRanges[i]->validate());
        if (!hKeepAlivePeriod.isEmpty() && !parseIntegerLiteral(hKeepAlivePeriod))
            errors.insert(QStringLiteral("hKeepAlivePeriod"), QStringLiteral("Not an integer"));
    }
    return errors;
}

SplitHttpConfig SplitHttpFields::buildConfig() const
{
    SplitHttpConfig config = m_config;
    config.set_host(host.toStdString());
    config.set_path(path.toStdString());
    // The nested form has no mode choice: it keeps a stored mode and says "auto" otherwise.
    if (!m_nested || config.mode().empty())
        config.set_mode(splitHttpModeText(m_mode).toStdString());
    // The map still holds the stored headers; without clearing it, a header removed in the form
    // would come back.
    config.mutable_headers()->clear();
    for (const auto& [name, value] : headers.entries())
        (*config.mutable_headers())[name.toStdString()] = value.toStdString();
    config.set_nogrpcheader(noGRPCHeader);
    // Text that does not parse is written as 0, the value shown as empty when loaded.
    if (xmuxShown)
        config.mutable_xmux()->set_hkeepaliveperiod(parseIntegerLiteral(hKeepAlivePeriod).value_or(0));
    // A mode that hides the download settings also removes them from the result, though m_download
    // keeps them for switching back.
    if (showsDownloadSettings())
        *config.mutable_downloadsettings() = m_download->buildConfig();
    else
        config.clear_downloadsettings();
    return config;
}

}  // namespace kaliro::nodes::editor
