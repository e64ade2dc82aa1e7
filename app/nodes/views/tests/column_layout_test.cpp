/*
 * Checks the helpers that decide what a node table displays: which columns fit a window width, how
 * wide they are and where they sit, when a row is marked, and which titles, group names, cell
 * texts and flag pictures come out. Most tests walk a local table of inputs and expected results,
 * so a new boundary value is one more row there. The helpers are called directly, without a
 * window. Column titles and group names also depend on the current localization, which is shared
 * state: the tests that set it clear it again before they end.
 */
#include "app/nodes/views/cell_text_painter.h"
#include "app/nodes/views/column_layout.h"
#include "app/nodes/views/column_title.h"
#include "app/nodes/views/group_display_name.h"
#include "app/nodes/views/node_cell_text.h"
#include "app/nodes/views/node_flag.h"

#include "app/base/localization.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace kaliro::nodes {
namespace {

using core_control::ProxyState;
using C = Col;

// Fills just the two selector fields. The connection status keeps its default, so a test that
// depends on being connected sets it afterwards.
ProxyState proxy(bool usesSelector, ProxySelectorMode mode)
{
    ProxyState p;
    p.usesProxySelector = usesSelector;
    p.proxySelectorMode = mode;
    return p;
}

TEST(VisibleColumns, FollowWidthFlagsAndSelector)
{
    // With the five flags off, a column beyond icon and remark comes from the width, from
    // multi-select or from the single flag a variant turns on.
    NodeColumnFlags none{false, false, false, false, false};
    NodeColumnFlags protocol = none;
    protocol.showProtocol = true;
    NodeColumnFlags speed = none;
    speed.showSpeed = true;
    NodeColumnFlags active = none;
    active.showActive = true;
    const ProxyState manual = proxy(true, ProxySelectorMode::manual);
    const ProxyState automatic = proxy(true, ProxySelectorMode::automatic);
    const ProxyState noSelector = proxy(false, ProxySelectorMode::manual);
    // Rows come in pairs around a limit. 599 to 600 adds usable and ping, and 900 to 901 adds the
    // address. With the protocol flag on, 679 still folds the protocol into the remark while 680
    // gives it a column of its own. A missing width gives the narrow set. The active flag counts
    // just when a selector is used in manual mode, so the same flag at 500 adds nothing for the
    // automatic and no-selector states.
    const struct {
        std::optional<double> width;
        bool multi;
        NodeColumnFlags flags;
        ProxyState proxy;
        QList<Col> expected;
    } cases[] = {
        {std::nullopt, false, none, manual, {C::countryIcon, C::remark}},
        {599, false, none, manual, {C::countryIcon, C::remark}},
        {600, false, none, manual, {C::countryIcon, C::remark, C::usable, C::ping}},
        {599, false, protocol, manual, {C::countryIcon, C::remarkProtocol}},
        {679, false, protocol, manual, {C::countryIcon, C::remarkProtocol, C::usable, C::ping}},
        {680, false, protocol, manual, {C::countryIcon, C::remark, C::protocol, C::usable, C::ping}},
        {900, false, none, manual, {C::countryIcon, C::remark, C::protocol, C::usable, C::ping}},
        {901, false, none, manual, {C::countryIcon, C::remark, C::address, C::protocol, C::usable, C::ping}},
        {1200, true, none, manual, {C::select, C::countryIcon, C::remark, C::address, C::protocol, C::sni, C::usable, C::ping}},
        {1400, false, speed, manual, {C::countryIcon, C::remark, C::address, C::protocol, C::sni, C::usable, C::speed, C::ping}},
        {500, false, speed, manual, {C::countryIcon, C::remark, C::speed}},
        {500, false, active, manual, {C::countryIcon, C::remark, C::active}},
        {500, false, active, automatic, {C::countryIcon, C::remark}},
        {500, false, active, noSelector, {C::countryIcon, C::remark}},
    };
    // A missing width is printed as -1 in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(visibleColumns(c.width, c.multi, c.flags, c.proxy), c.expected) << c.width.value_or(-1);
}

TEST(ColumnWidth, NarrowUpToSixHundredAndByLanguageAbove)
{
    // 600 itself still gets the narrow widths, although the column set already grows at 600, so a
    // window of exactly that width combines the larger set with small cells. Usable goes from 36
    // at 600 to 60 at 601 in English, or 47 in Chinese. No value means the column is flexible and
    // its width comes from the space left over.
    const struct {
        Col column;
        double width;
        bool chinese;
        std::optional<int> expected;
    } cases[] = {
        {C::usable, 600, false, 36},    {C::usable, 601, false, 60},
        {C::usable, 601, true, 47},     {C::ping, 600, false, 47},
        {C::ping, 601, false, 69},      {C::speed, 601, false, 58},
        {C::active, 600, false, 47},    {C::active, 601, true, 64},
        {C::protocol, 300, false, 152}, {C::remark, 900, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(columnWidth(c.column, c.width, c.chinese), c.expected) << static_cast<int>(c.column) << " at " << c.width;
}

TEST(CellSpans, FlexibleColumnsShareWhatIsLeftAndFillTheRow)
{
    const QList<Col> columns{C::countryIcon, C::remark, C::address, C::sni, C::usable};
    // The row width (1000) and the window width (1300) are separate inputs: the first is what gets
    // divided, the second picks the fixed widths, here 60 for usable in English.
    const QList<CellSpan> spans = cellSpans(columns, 1000, 1300, false);
    ASSERT_EQ(spans.size(), 5);
    EXPECT_EQ(spans[0].x, kTableSideGap);
    EXPECT_EQ(spans[0].width, 45);
    // 1000 - 16 - 45 - 60 = 879 shared 3:3:2.
    EXPECT_EQ(spans[1].width + spans[2].width + spans[3].width, 879);
    // Whole pixels do not divide evenly: 879 * 3 / 8 is 329 and 879 * 2 / 8 is 219, and 329 + 329
    // + 219 is 877. The two pixels left must go somewhere for the sum to be 879, hence the
    // tolerance of one pixel for a column.
    EXPECT_NEAR(spans[1].width, 879 * 3 / 8, 1);
    EXPECT_NEAR(spans[3].width, 879 * 2 / 8, 1);
    // The last column has to end exactly at the right gap, so rounding may not leave a strip
    // behind it.
    EXPECT_EQ(spans[4].x + spans[4].width, 1000 - kTableSideGap);
}

TEST(ShowRowMarker, InUseOrChosenOnANarrowWindowWithoutTheSelectColumn)
{
    using M = ProxySelectorMode;
    // A node in use is marked even at 1000. A chosen node is marked when four things hold
    // together: manual mode, chosen, no active column to show the choice, and a width below 600 or
    // unknown. The rows expecting false break one of these at a time.
    const struct {
        bool inUse, showActive;
        M mode;
        bool selected;
        std::optional<double> width;
        bool expected;
    } cases[] = {
        {true, true, M::automatic, false, 1000, true},       {false, false, M::manual, true, 599, true},
        {false, false, M::manual, true, std::nullopt, true}, {false, false, M::manual, true, 600, false},
        {false, true, M::manual, true, 599, false},          {false, false, M::automatic, true, 599, false},
        {false, false, M::manual, false, 599, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(showRowMarker(c.inUse, c.showActive, c.mode, c.selected, c.width), c.expected);
}

TEST(IsInUse, OnlyWhileConnectedInAutomaticMode)
{
    // Starts from the state in which equal ids match, then changes one condition at a time so that
    // a false result has a single cause. Two ids of 0 do not match, so an unset id marks no row.
    ProxyState p = proxy(true, ProxySelectorMode::automatic);
    p.status = core_control::ZuelStatus::connected;
    EXPECT_TRUE(isInUse(5, 5, p));
    EXPECT_FALSE(isInUse(4, 5, p));
    EXPECT_FALSE(isInUse(0, 0, p));
    p.proxySelectorMode = ProxySelectorMode::manual;
    EXPECT_FALSE(isInUse(5, 5, p));
    // Automatic mode is restored first, which leaves the status as the sole reason for the last
    // result.
    p.proxySelectorMode = ProxySelectorMode::automatic;
    p.status = core_control::ZuelStatus::connecting;
    EXPECT_FALSE(isInUse(5, 5, p));
}

TEST(ColumnTitle, IconsWithTooltipsBelowSixHundredWordsFrom)
{
    // columnTitle takes no language argument, so the words follow the localization set here.
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    const ColumnTitle narrow = columnTitle(C::ping, true, 599);
    EXPECT_TRUE(narrow.text.isEmpty());
    EXPECT_FALSE(narrow.iconName.isEmpty());
    EXPECT_EQ(narrow.tooltip, QStringLiteral("延迟"));
    EXPECT_TRUE(narrow.highlighted);
    // 600 is the first width with words; one pixel less gave an empty text with an icon and a
    // tooltip.
    EXPECT_EQ(columnTitle(C::ping, false, 600).text, QStringLiteral("延迟"));
    // Remark has no icon: its word shows at any width.
    EXPECT_EQ(columnTitle(C::remarkProtocol, false, 300).text, QStringLiteral("备注"));
    setCurrentLocalizations(AppLocalizations{Language::english});
    // The active column carries the title "Select", while the select column, which holds the check
    // boxes, has no text.
    EXPECT_EQ(columnTitle(C::active, false, 800).text, QStringLiteral("Select"));
    EXPECT_TRUE(columnTitle(C::select, false, 800).text.isEmpty());
    // Clears the shared localization for the tests that run later in the process. The checks above
    // are EXPECTs, which do not leave the test, so this line is reached after a failed check too.
    setCurrentLocalizations(std::nullopt);
}

TEST(GroupDisplayName, NamesTheBuiltInGroups)
{
    // Built-in names are translated for display, while a name such as "work" comes back unchanged.
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    EXPECT_EQ(groupDisplayName(QStringLiteral("default")), QStringLiteral("默认"));
    EXPECT_EQ(groupDisplayName(QStringLiteral("all")), QStringLiteral("全部"));
    setCurrentLocalizations(AppLocalizations{Language::english});
    EXPECT_EQ(groupDisplayName(QStringLiteral("free")), QStringLiteral("Free"));
    EXPECT_EQ(groupDisplayName(QStringLiteral("Default")), QStringLiteral("Default"));
    EXPECT_EQ(groupDisplayName(QStringLiteral("work")), QStringLiteral("work"));
    setCurrentLocalizations(std::nullopt);
}

TEST(CellText, ResultsShownOnlyForUsableNodesWithTheirUnits)
{
    const auto node = [](qint64 ok, qint64 ping, double speed) {
        store::OutboundHandler n;
        n.ok = ok;
        n.ping = ping;
        n.speed = speed;
        return n;
    };
    // The sign of ok decides first: at 0 or -1 the stored ping and speed stay hidden, even 50 and
    // 3. At 1 a zero still means no result and gives an empty text. A small speed is not zero, so
    // 0.04 appears rounded as "0.0 Mbps", and 12.345 becomes "12.3 Mbps".
    const struct {
        store::OutboundHandler node;
        UsableMark mark;
        QString ping, speed;
    } cases[] = {
        {node(0, 50, 3), UsableMark::none, "", ""},
        {node(1, 0, 0), UsableMark::usable, "", ""},
        {node(1, 120, 0.04), UsableMark::usable, "120 ms", "0.0 Mbps"},
        {node(1, 1, 12.345), UsableMark::usable, "1 ms", "12.3 Mbps"},
        {node(-1, 80, 5), UsableMark::unusable, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(usableMark(c.node), c.mark);
        EXPECT_EQ(pingResult(c.node).whole(), c.ping);
        EXPECT_EQ(speedResult(c.node).whole(), c.speed);
    }
}

TEST(CellText, AFailedLatencyTestShowsWhereTheRowHasRoom)
{
    // The latency column is preferred, then the usable column; with neither visible the failure
    // has no place in the row.
    EXPECT_EQ(latencyFailureColumn({Col::countryIcon, Col::remark, Col::usable, Col::ping}), Col::ping);
    EXPECT_EQ(latencyFailureColumn({Col::countryIcon, Col::remarkProtocol, Col::usable, Col::speed}), Col::usable);
    EXPECT_EQ(latencyFailureColumn({Col::countryIcon, Col::remarkProtocol, Col::speed}), std::nullopt);
}

// Names keep their font: what two lines of the cell do not hold is elided at the
// right, Latin and CJK alike, and a short name stays whole on one line.
TEST(CellText, LongNamesAreElidedInTheirOwnFont)
{
    QFont font;
    // A size in pixels does not change with the screen's resolution, which keeps the line counts
    // below tied to the 120 pixel width.
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const int width = 120;
    const struct {
        const char* name;
        QString text;
        int lines;
        bool elided;
    } cases[] = {
        {"short", QStringLiteral("Tokyo 01"), 1, false},
        {"Latin, two lines", QStringLiteral("Tokyo premium relay"), 2, false},
        {"Latin, too long", QStringLiteral("Tokyo premium relay number one through the long way round"), 2, true},
        {"one word wider than a line", QStringLiteral("averyveryveryverylongwordwithoutanyspaceatalltobreakat"), 2, true},
        {"CJK, too long", QStringLiteral("日本东京高级中继节点一号线路经过很长很长的一段路才能到达目的地"), 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the line limit. The size check has to stop the test on a mismatch,
        // because lines.last() below needs a line to exist.
        const QStringList lines = elidedLines(c.text, font, width, 2);
        ASSERT_EQ(lines.size(), c.lines);
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
        EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.elided);
        // The space at a line break belongs to neither line, so joining with one space must give
        // the name back. An elided name has lost text and cannot be compared this way.
        if (!c.elided) {
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text);
        }
    }
    // The same name filled two lines above; with a limit of one it must not spill over.
    EXPECT_EQ(elidedLines(QStringLiteral("Tokyo premium relay"), font, width, 1).size(), 1);
}

TEST(NodeFlag, OnlyTwoLetterCodesNameAFile)
{
    // A code passes with exactly two ASCII letters and comes back in lower case. Characters with a
    // meaning in paths, such as "." and "/", are refused. "é" takes two bytes in UTF-8 but is one
    // character, so it fails as well.
    const struct {
        const char* code;
        std::optional<QString> expected;
    } cases[] = {
        {"US", QStringLiteral("us")}, {"jp", QStringLiteral("jp")}, {"", std::nullopt},  {"usa", std::nullopt},
        {"../", std::nullopt},        {"u1", std::nullopt},         {"é", std::nullopt}, {"g/", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(flagCode(QString::fromUtf8(c.code)), c.expected) << c.code;
}

TEST(NodeFlag, RendersAFlagClippedToItsBoxAndAPlaceholderOtherwise)
{
    NodeFlagCache flags(Qt::gray);
    const QPixmap jp = flags.flag(QStringLiteral("JP"), {24, 24}, 1);
    ASSERT_FALSE(jp.isNull());
    // The flag keeps its 4:3 shape inside the square box: 24 wide gives 18 high.
    EXPECT_EQ(jp.size(), QSize(24, 18));
    const QImage image = jp.toImage();
    // The white field reaches every corner and the red disc sits in the middle.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(22, 16), QColor(Qt::white));
    // Limits instead of an exact colour leave room for the shade of red in the flag file.
    EXPECT_GT(image.pixelColor(12, 9).red(), 150);
    EXPECT_LT(image.pixelColor(12, 9).green(), 60);
    // Unknown codes, files that do not exist and the empty code share the placeholder.
    const QImage placeholder = flags.flag(QString(), {24, 24}, 1).toImage();
    EXPECT_FALSE(placeholder.isNull());
    // "zz" passes the two-letter rule and fails for want of a file; "x/" is refused by the rule
    // itself.
    EXPECT_EQ(flags.flag(QStringLiteral("zz"), {24, 24}, 1).toImage(), placeholder);
    EXPECT_EQ(flags.flag(QStringLiteral("x/"), {24, 24}, 1).toImage(), placeholder);
    // A known code must differ, otherwise a cache that answered with the placeholder for
    // everything would pass the comparisons above.
    EXPECT_NE(flags.flag(QStringLiteral("us"), {24, 24}, 1).toImage(), placeholder);
}

}  // namespace
}  // namespace kaliro::nodes
