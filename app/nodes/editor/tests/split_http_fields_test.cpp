// The SplitHTTP form: which parts each mode shows and checks, the download
// settings, the header map and the hidden Xmux section.
#include "app/nodes/editor/download_settings_fields.h"
#include "app/nodes/editor/split_http_fields.h"

#include <gtest/gtest.h>

namespace kaliro::nodes::editor {
namespace {

using zuel::transport::protocols::splithttp::SplitHttpConfig;

TEST(SplitHttpFields, ModeDecidesTheShownParts)
{
    struct Case {
        SplitHttpMode mode;
        bool postRanges, noGRPCHeader, download;
    };
    // Auto shows all three parts. Packet-up shows the post ranges alone, and the stream modes hide
    // those; of the two, stream-up alone adds the download settings.
    const Case cases[] = {{SplitHttpMode::packetUp, true, false, false},
                          {SplitHttpMode::streamOne, false, true, false},
                          {SplitHttpMode::streamUp, false, true, true},
                          {SplitHttpMode::autoMode, true, true, true}};
    for (const Case& c : cases) {
        SplitHttpFields fields(nullptr, false);
        fields.setMode(c.mode);
        EXPECT_EQ(fields.showsPostRanges(), c.postRanges) << splitHttpModeText(c.mode).toStdString();
        EXPECT_EQ(fields.showsNoGRPCHeader(), c.noGRPCHeader) << splitHttpModeText(c.mode).toStdString();
        EXPECT_EQ(fields.showsDownloadSettings(), c.download) << splitHttpModeText(c.mode).toStdString();
        // Only shown parts are checked: the empty download port fails where it is shown.
        EXPECT_EQ(fields.validate().contains("download.Port"), c.download);
        // The download form exists even in modes that hide it. Filling it in every mode lets the
        // check below prove that hidden settings stay out of the built config.
        fields.downloadSettings()->port = QStringLiteral("443");
        fields.downloadSettings()->address = QStringLiteral("down.example");
        ASSERT_TRUE(fields.validate().isEmpty());
        const SplitHttpConfig built = fields.buildConfig();
        EXPECT_EQ(built.mode(), splitHttpModeText(c.mode).toStdString());
        EXPECT_EQ(built.has_downloadsettings(), c.download);
        if (c.download) {
            EXPECT_EQ(built.downloadsettings().address(), "down.example");
            EXPECT_EQ(built.downloadsettings().port(), 443u);
            // The download settings contain a SplitHTTP form without a mode choice, which falls
            // back to "auto".
            EXPECT_EQ(built.downloadsettings().xhttpconfig().mode(), "auto");
        }
    }
}

TEST(SplitHttpFields, DownloadPortIsRequired)
{
    // Missing, zero and unreadable ports share one message, unlike the node's own port, which
    // tells empty from invalid.
    for (const QString& port : {QString(), QStringLiteral("0"), QStringLiteral("x")}) {
        DownloadSettingsFields fields(nullptr);
        fields.port = port;
        EXPECT_EQ(fields.validate().value("Port"), "Port is required") << port.toStdString();
    }
}

TEST(SplitHttpFields, HiddenXmuxKeepsItsStoredValues)
{
    SplitHttpConfig stored;
    // Stream-one hides the download settings, so their empty port cannot fail the checks below.
    stored.set_mode("stream-one");
    stored.set_nosseheader(true);
    stored.mutable_xmux()->mutable_maxconcurrency()->set_from(2);
    stored.mutable_xmux()->mutable_maxconcurrency()->set_to(4);
    stored.mutable_xmux()->set_hkeepaliveperiod(30);
    SplitHttpFields fields(&stored, false);
    EXPECT_EQ(fields.mode(), SplitHttpMode::streamOne);
    // Bad texts are put into the closed section on purpose. They must neither raise an error nor
    // replace the stored 2 to 4 and 30.
    fields.xmuxRange(0).from = QStringLiteral("bad, but hidden");
    fields.hKeepAlivePeriod.clear();
    ASSERT_TRUE(fields.validate().isEmpty());
    const SplitHttpConfig built = fields.buildConfig();
    EXPECT_EQ(built.xmux().maxconcurrency().from(), 2);
    EXPECT_EQ(built.xmux().maxconcurrency().to(), 4);
    EXPECT_EQ(built.xmux().hkeepaliveperiod(), 30);
    EXPECT_TRUE(built.nosseheader());

    // Opening the section makes the same text count: it is now reported under the range's title
    // plus its end.
    fields.xmuxShown = true;
    EXPECT_EQ(fields.validate().value("maxConcurrency.From"), "Not an integer");
    fields.xmuxRange(0).from = QStringLiteral("1");
    fields.hKeepAlivePeriod = QStringLiteral("1.5");
    EXPECT_EQ(fields.validate().value("hKeepAlivePeriod"), "Not an integer");
    fields.hKeepAlivePeriod = QStringLiteral("45");
    ASSERT_TRUE(fields.validate().isEmpty());
    // With the section open and valid, the typed 45 and 1 replace the stored values. 1 is accepted
    // because the upper end is still 4.
    EXPECT_EQ(fields.buildConfig().xmux().hkeepaliveperiod(), 45);
    EXPECT_EQ(fields.buildConfig().xmux().maxconcurrency().from(), 1);
}

TEST(SplitHttpFields, HeaderMapEditing)
{
    SplitHttpFields fields(nullptr, false);
    fields.pendingValue = QStringLiteral("v");
    fields.addPendingHeader();
    // A value without a key is added under the empty key, and the pending text is cleared.
    ASSERT_EQ(fields.headers.entries().size(), 1);
    EXPECT_EQ(fields.headers.entries()[0], (HeaderMap::Entry{"", "v"}));
    EXPECT_TRUE(fields.pendingValue.isEmpty());

    fields.headers.set(QStringLiteral("A"), QStringLiteral("a value"));
    fields.headers.rename(1, QStringLiteral("AB"));
    EXPECT_EQ(fields.headers.entries()[1], (HeaderMap::Entry{"AB", "a value"}));
    // Entry 1 takes the name of entry 0, the empty one. A single entry remains, at position 0,
    // with the renamed entry's value; "v" is gone.
    fields.headers.rename(1, QString());
    ASSERT_EQ(fields.headers.entries().size(), 1) << "renaming onto another name merges the two";
    EXPECT_EQ(fields.headers.entries()[0], (HeaderMap::Entry{"", "a value"}));

    fields.pendingKey = QStringLiteral("X-Key");
    fields.pendingValue = QStringLiteral("1");
    // The form is in auto mode, which checks the download settings, so their port must be filled.
    fields.downloadSettings()->port = QStringLiteral("1");
    ASSERT_TRUE(fields.validate().isEmpty());
    EXPECT_EQ(fields.buildConfig().headers().at("X-Key"), "1") << "a typed header is saved without pressing add";
}

// As a top-level form, packet-up would show the post ranges. Nested, the stored mode has no effect
// on what is shown, but it is still written back; with nothing stored it becomes "auto".
TEST(SplitHttpFields, NestedFormKeepsAStoredModeAndNeverShowsTheModeBlock)
{
    SplitHttpConfig stored;
    stored.set_mode("packet-up");
    SplitHttpFields nested(&stored, true);
    EXPECT_FALSE(nested.showsPostRanges() || nested.showsNoGRPCHeader() || nested.showsDownloadSettings());
    EXPECT_EQ(nested.buildConfig().mode(), "packet-up");
    EXPECT_EQ(SplitHttpFields(nullptr, true).buildConfig().mode(), "auto");
}

}  // namespace
}  // namespace kaliro::nodes::editor
