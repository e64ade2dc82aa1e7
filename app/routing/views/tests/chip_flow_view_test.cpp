// The painted chip flow: its lines, its geometry and hit tests against the model's
// items, measured where the items are made or not, and the gestures that ask for a
// removal or an add.

#include "app/routing/views/sets/chip_backgrounds.h"
#include "app/routing/views/sets/chip_flow_view.h"
#include "app/routing/views/sets/chip_measure.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <cmath>

using namespace kaliro::routing;

namespace {

TEST(ChipFlowLinesTest, ChipsWrapWhereTheNextWouldPassTheLine)
{
    struct Case {
        const char* what;
        std::vector<int> widths;
        int lineWidth;
        std::vector<std::pair<int, int>> placed;  // each chip's line and left edge
    };
    const Case cases[] = {
        {"none", {}, 100, {}},
        {"one line", {20, 30}, 100, {{0, 5}, {0, 35}}},
        {"ending at the margin", {40, 40}, 100, {{0, 5}, {0, 55}}},
        {"one past it", {40, 40}, 99, {{0, 5}, {1, 5}}},
        {"wider than the line, after a chip", {20, 200, 20}, 100, {{0, 5}, {1, 5}, {2, 5}}},
        {"wider than the line, first", {200, 20, 20}, 100, {{0, 5}, {1, 5}, {1, 35}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChipFlowLines lines(c.widths, c.lineWidth);
        std::vector<std::pair<int, int>> placed;
        for (int chip = 0; chip < int(c.widths.size()); ++chip) {
            placed.emplace_back(lines.lineOf(chip), lines.x(chip));
            EXPECT_GE(chip, lines.lineStart(lines.lineOf(chip)));
            EXPECT_LT(chip, lines.lineEnd(lines.lineOf(chip)));
        }
        EXPECT_EQ(placed, c.placed);
    }
}

TEST(ChipFlowLinesTest, APointFindsTheChipUnderIt)
{
    const ChipFlowLines lines({20, 30, 90}, 100);  // line 0: 5..25, 35..65; line 1: 5..95
    struct Case {
        int line, x, at, near;
    };
    const Case cases[] = {
        {0, 4, -1, 0}, {0, 5, 0, 0},   {0, 24, 0, 0},  {0, 25, -1, 0}, {0, 35, 1, 1},
        {0, 64, 1, 1}, {0, 65, -1, 1}, {0, 99, -1, 1}, {1, 50, 2, 2},  {2, 50, -1, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " x " << c.x);
        EXPECT_EQ(lines.chipAt(c.line, c.x), c.at);
        if (c.near >= 0)
            EXPECT_EQ(lines.chipNear(c.line, c.x), c.near);
    }
}

// A chip is as wide as its shaped text and padding: texts that need shaping are
// shaped, the rest summed from their characters, within a pixel or two of shaping.
// A chip drawn from the kept slices looks as the shape drawn whole: at pixel ratios 1
// and 2, opaque and translucent, the narrowest chip that has a straight part and a wide
// one, anywhere on the pixel grid; a chip too narrow for its ends is drawn as a shape.
TEST(ChipBackgroundsTest, SlicesPaintWhatTheShapeWould)
{
    const QColor fills[] = {QColor(30, 120, 200), QColor(200, 40, 90, 115)};
    for (const int ratio : {1, 2})
        for (const QColor& fill : fills)
            for (const QRect rect : {QRect(3, 2, 19, 26), QRect(11, 7, 240, 26), QRect(0, 0, 12, 26)}) {
                SCOPED_TRACE(QStringLiteral("ratio %1, alpha %2, width %3").arg(ratio).arg(fill.alpha()).arg(rect.width()).toStdString());
                auto canvas = [ratio] {
                    QImage image(300 * ratio, 40 * ratio, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    image.fill(QColor(250, 250, 250));
                    return image;
                };
                QImage sliced = canvas();
                QImage whole = canvas();
                ChipBackgrounds backgrounds;
                {
                    QPainter painter(&sliced);
                    painter.setRenderHint(QPainter::Antialiasing);
                    backgrounds.paint(painter, rect, fill);
                    backgrounds.paint(painter, rect, fill.lighter());  // a second colour kept apart from the first
                    backgrounds.paint(painter, rect, fill);
                }
                {
                    QPainter painter(&whole);
                    painter.setRenderHint(QPainter::Antialiasing);
                    for (const QColor& colour : {fill, fill.lighter(), fill}) {
                        painter.setPen(Qt::NoPen);
                        painter.setBrush(colour);
                        painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), ChipBackgrounds::kRadius,
                                                ChipBackgrounds::kRadius);
                    }
                }
                int largest = 0;
                for (int y = 0; y < sliced.height(); ++y)
                    for (int x = 0; x < sliced.width(); ++x) {
                        const QRgb a = sliced.pixel(x, y);
                        const QRgb b = whole.pixel(x, y);
                        largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                    }
                EXPECT_LE(largest, 2);
            }
}

TEST(ChipMeasureTest, ChipsAreAsWideAsTheirShapedText)
{
    struct Case {
        const char* what;
        QString text;
        int slack;  // pixels the sum may differ by
    };
    const Case cases[] = {
        {"ASCII", QStringLiteral("d12345.example-domain.com"), 2},
        {"Latin-1", QStringLiteral("café-ñandú.example"), 2},
        {"a combining accent", QStringLiteral("cafe\u0301.example"), 0},
        {"CJK", QStringLiteral("应用程序.exe"), 0},
        {"Arabic", QStringLiteral("مثال.إختبار"), 0},
        {"a tab", QStringLiteral("a\tb"), 0},
    };
    const QFont font;
    const ChipMeasure measure(font);
    const QFontMetricsF shaped(font);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int expected = int(std::ceil(shaped.horizontalAdvance(c.text))) + 2 * ChipMeasure::kPadding + 2;
        EXPECT_NEAR(measure.width(EntryItem{EntryItemKind::entry, 0, 1, c.text, {}}), expected, c.slack);
    }
    EXPECT_EQ(measure.width(EntryItem{EntryItemKind::entry, 0, 1, QString(200, QLatin1Char('w')), {}}), ChipMeasure::kMaxWidth);
    EXPECT_EQ(measure.width(EntryItem{EntryItemKind::add, -1, 0, QStringLiteral("+"), {}}), ChipMeasure::kHeight);
}

QList<EntryItem> someItems(int entries)
{
    QList<EntryItem> items;
    items << EntryItem{EntryItemKind::label, 0, 0, QStringLiteral("Keyword"), {}};
    for (int i = 0; i < entries; ++i)
        items << EntryItem{EntryItemKind::entry, 0, i + 1, QStringLiteral("entry-%1.example.com").arg(QString(i % 7, QLatin1Char('w'))), {}};
    items << EntryItem{EntryItemKind::marked, -1, entries + 1, QStringLiteral("Unreadable network (3 bytes)"), {}};
    items << EntryItem{EntryItemKind::add, -1, 0, QStringLiteral("+"), {}};
    return items;
}

class ChipFlowViewTest : public ::testing::Test {
protected:
    ChipFlowViewTest()
    {
        view.setModel(&model);
        view.resize(320, 200);
        view.show();
    }
    // The items measured as the entry lists measure them, where they are made.
    QList<EntryItem> measured(QList<EntryItem> items) const
    {
        view.measure()(items);
        return items;
    }
    QModelIndex index(int row) const { return model.index(row, 0); }
    QPoint centre(int row) const { return view.visualRect(index(row)).center(); }

    EntryItemModel model;
    ChipFlowView view;
};

// Every item has a place of its own inside the width, found again at its centre, in
// lines of chips; an item without a measured width is measured by the view alike.
TEST_F(ChipFlowViewTest, EveryItemIsFoundWhereItIsPainted)
{
    EntryItemModel unmeasured;
    unmeasured.setItems(someItems(40));
    ChipFlowView other;
    other.setModel(&unmeasured);
    other.resize(view.size());
    other.show();
    model.setItems(measured(someItems(40)));
    ASSERT_GT(model.items()[1].width, 0);
    QRect previous;
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QRect rect = view.visualRect(index(row));
        EXPECT_EQ(rect, other.visualRect(unmeasured.index(row, 0)));
        EXPECT_EQ(rect.height(), 26);
        EXPECT_GE(rect.left(), 5);
        EXPECT_LE(rect.right(), view.viewport()->width() - 5);
        EXPECT_TRUE(rect.top() > previous.top() || rect.left() > previous.right() + 1) << "overlaps the one before";
        EXPECT_EQ(view.indexAt(rect.center()), index(row));
        previous = rect;
    }
    EXPECT_GT(previous.top(), view.visualRect(index(0)).top()) << "all on one line";
    EXPECT_FALSE(view.indexAt(QPoint(2, 2)).isValid());
}

// The chips are painted where they are laid out: inside a chip the picture differs
// from the background, between the lines it does not.
TEST_F(ChipFlowViewTest, ChipsArePaintedWhereTheyAreLaidOut)
{
    model.setItems(measured(someItems(3)));
    const QImage picture = view.viewport()->grab().toImage();
    const QRect chip = view.visualRect(index(0));
    const QColor background = picture.pixelColor(1, chip.bottom() + 5);
    EXPECT_NE(picture.pixelColor(chip.left() + 3, chip.center().y()), background);
}

// Scrolled to its end, a long list shows its last item there, also at once after an
// item was inserted before it: the lines and the scroll range follow the content.
TEST_F(ChipFlowViewTest, ALongListScrollsToItsLastItemAndFollowsAnInsert)
{
    QList<EntryItem> items = measured(someItems(5000));
    model.setItems(items);
    const int last = model.rowCount() - 1;
    view.scrollTo(index(last));
    EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(index(last))));
    EXPECT_EQ(view.indexAt(centre(last)), index(last));
    EXPECT_EQ(view.verticalScrollBar()->maximum(), view.verticalScrollBar()->value());

    items.insert(2, EntryItem{EntryItemKind::entry, 0, 9999, QString(30, QLatin1Char('x')), {}});
    model.setItems(measured(items));
    view.scrollTo(index(last + 1));
    EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(index(last + 1))));
    EXPECT_EQ(view.indexAt(centre(last + 1)), index(last + 1));
    EXPECT_EQ(view.verticalScrollBar()->maximum(), view.verticalScrollBar()->value());
}

// A double click or the Delete key asks to remove an entry (a marked one too), never a
// label; a tap on the add chip asks for an add; as rows, the delete cross removes.
TEST_F(ChipFlowViewTest, GesturesAskForRemovalsAndAdds)
{
    model.setItems(measured(someItems(3)));
    QSignalSpy removed(&view, &ChipFlowView::removeRequested);
    QSignalSpy added(&view, &ChipFlowView::addRequested);
    const int marked = model.rowCount() - 2;
    const int add = model.rowCount() - 1;

    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre(0));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre(2));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre(marked));
    view.setCurrentIndex(index(1));
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(add));
    QList<qint64> ids;
    for (const QList<QVariant>& signal : removed)
        ids << signal[0].toLongLong();
    EXPECT_EQ(ids, (QList<qint64>{2, 4, 1}));
    EXPECT_EQ(added.size(), 1);

    removed.clear();
    view.setRows(true);
    const QRect row = view.visualRect(index(2));
    EXPECT_EQ(row.height(), 44);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(row.left() + 20, row.center().y()));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 30, row.center().y()));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].toLongLong(), 2);
}

// The arrow keys move along a line and to the chip below or above.
TEST_F(ChipFlowViewTest, ArrowKeysMoveAlongAndAcrossLines)
{
    model.setItems(measured(someItems(40)));
    view.setCurrentIndex(index(1));
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), index(2));
    QTest::keyClick(&view, Qt::Key_Down);
    const QRect below = view.visualRect(view.currentIndex());
    const QRect from = view.visualRect(index(2));
    EXPECT_EQ(below.top(), from.top() + 36);
    EXPECT_LE(below.left(), from.center().x());
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.visualRect(view.currentIndex()).top(), from.top());
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex(), index(model.rowCount() - 1));
}

}  // namespace
