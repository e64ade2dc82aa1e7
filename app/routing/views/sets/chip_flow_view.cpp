/*
 * A scrolling item view that computes its own geometry and paints the model's items directly.
 * Model, font and mode changes only mark the layout stale; ensureLayout() rebuilds it on the next
 * query, so geometry functions call it before they read the row count or the lines. Item
 * rectangles and line numbers are in content coordinates, and the vertical scroll value is added
 * to incoming points and subtracted from outgoing rectangles. Painting, selection and hit testing
 * share that geometry. User actions leave as signals; the view itself never changes the model.
 */
#include "app/routing/views/sets/chip_flow_view.h"

#include "app/base/localization.h"
#include "app/base/views/color_scheme.h"
#include "app/base/views/outcome_chips.h"
#include "app/base/views/theme.h"
#include "app/routing/views/sets/chip_backgrounds.h"
#include "app/routing/views/sets/chip_measure.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <array>

namespace kaliro::routing {
namespace {

// From one line's top to the next. The margin above and below is half a gap, so n lines with their
// margins are exactly n pitches tall; contentHeight() and linesBetween() rely on that.
constexpr int kLinePitch = ChipMeasure::kHeight + ChipFlowLines::kGap;
constexpr int kRowHeight = 44;

EntryItemKind kindOf(const QModelIndex& index) { return EntryItemKind(index.data(EntryItemModel::kindRole).toInt()); }

// The view's font, bold for a group's label.
QFont chipFont(QFont font, bool bold)
{
    font.setBold(bold);
    return font;
}

// The label and entry colours of each group (the entries of a group share its colour),
// and the add chip's and a marked entry's, for one palette.
struct ChipColors {
    std::pair<QColor, QColor> groups[5];  // groups 0 to 3, then entries of no group
    std::pair<QColor, QColor> add;
    std::pair<QColor, QColor> marked;
};

ChipColors chipColors(const QPalette& palette)
{
    const bool dark = paletteIsDark(palette);
    const ColorScheme theme = colorSchemeFromSeed(palette.color(QPalette::Highlight), dark);
    ChipColors colors;
    // The position in this array is the group number, so reordering it recolours the groups.
    const ColorScheme schemes[] = {directChipColors(dark), proxyChipColors(dark), theme, colorSchemeFromSeed(QColor(180, 51, 247), dark)};
    for (int group = 0; group < 4; ++group)
        colors.groups[group] = {schemes[group].primaryContainer, schemes[group].onPrimaryContainer};
    // The fifth slot serves any group number outside 0 to 3, as paintChip() picks it.
    colors.groups[4] = {theme.secondaryContainer, theme.onSecondaryContainer};
    colors.add = colors.groups[4];
    colors.marked = {theme.errorContainer, theme.onErrorContainer};
    return colors;
}

}  // namespace

// Paints an item from the model's items, without a model index or a style option per
// chip: a frame paints a few hundred. Fonts, metrics and colours are made once per
// font and palette.
class ChipFlowView::Painter {
public:
    explicit Painter(const ChipFlowView& view) : m_view(view) {}

    // Fills m_fonts and m_measure along with the metrics, so a caller that reads either of them
    // must call this first. Index 0 is the regular font, 1 the bold one.
    const std::array<QFontMetrics, 2>& metrics() const
    {
        if (!m_metrics || m_font != m_view.font()) {
            m_font = m_view.font();
            m_fonts = {chipFont(m_font, false), chipFont(m_font, true)};
            m_metrics.emplace(std::array<QFontMetrics, 2>{QFontMetrics(m_fonts[0]), QFontMetrics(m_fonts[1])});
            m_measure.emplace(m_font);
        }
        return *m_metrics;
    }

    int width(const EntryItem& item) const
    {
        // A width that came with the item is trusted as it is, even after a font change; 0 means
        // not measured yet.
        if (item.width > 0)
            return item.width;
        // Called for its effect: it makes or renews m_measure for the current font.
        metrics();
        return m_measure->width(item);
    }

    void paintChip(QPainter& painter, const QRect& rect, const EntryItem& item, bool selected) const
    {
        const ChipColors& colors = this->colors(m_view.palette());
        // Both colours are copies, so the alpha set below for an entry does not reach the cached
        // ones.
        auto [fill, ink] = item.group >= 0 && item.group < 4 ? colors.groups[item.group] : colors.groups[4];
        if (item.kind == EntryItemKind::add)
            std::tie(fill, ink) = colors.add;
        else if (item.kind == EntryItemKind::marked)
            std::tie(fill, ink) = colors.marked;
        else if (item.kind == EntryItemKind::entry)
            fill.setAlphaF(0.45f);
        // The background goes first, so the selection outline and the text lie on top of it.
        m_backgrounds.paint(painter, rect, fill);
        if (selected) {
            painter.setPen(QPen(m_view.palette().color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), ChipBackgrounds::kRadius, ChipBackgrounds::kRadius);
        }
        const bool bold = item.kind == EntryItemKind::label;
        // This call must stay ahead of the use of m_fonts, which it refreshes after a font change.
        const QFontMetrics& metrics = this->metrics()[bold ? 1 : 0];
        painter.setFont(m_fonts[bold ? 1 : 0]);
        painter.setPen(ink);
        // Centred by the measured width; only a text longer than the widest chip is
        // shortened (the measure gave it the widest) and measured again.
        QString shown = item.text;
        // Undoes the sum in ChipMeasure::width(), which added the padding on both sides and 2 to
        // the rounded-up text width, so an ordinary chip needs no text measuring while painting.
        int advance = rect.width() - 2 * ChipMeasure::kPadding - 2;
        if (rect.width() >= ChipMeasure::kMaxWidth) {
            shown = metrics.elidedText(item.text, Qt::ElideMiddle, rect.width() - 2 * ChipMeasure::kPadding);
            advance = metrics.horizontalAdvance(shown);
        }
        const qreal x = rect.left() + (rect.width() - advance) / 2.0;
        // drawText() with a point takes the baseline, so the ascent is added to the top of the
        // centred text box.
        const qreal baseline = rect.top() + (rect.height() - metrics.height()) / 2.0 + metrics.ascent();
        painter.drawText(QPointF(x, baseline), shown);
    }

    void paintRow(QPainter& painter, const QRect& itemRect, const EntryItem& item) const
    {
        const QPalette& palette = m_view.palette();
        const QRect rect = itemRect.adjusted(8, 2, -8, -2);
        painter.setFont(m_view.font());
        painter.setPen(palette.color(QPalette::Text));
        if (item.kind == EntryItemKind::add) {
            painter.drawText(rect, Qt::AlignCenter, tr2(QStringLiteral("Add App"), QStringLiteral("添加应用")));
            return;
        }
        // Keeps the last 44 pixels free for the delete button. With the inset of 8 above, the text
        // ends 52 pixels before the item's right edge, and mouseReleaseEvent() tests that same
        // limit.
        const QRect textRect = rect.adjusted(0, 0, -kRowHeight, 0);
        // The upper half holds the name, set on its bottom edge, and the lower half the subtitle,
        // set on its top, so the two meet in the middle.
        painter.drawText(textRect.adjusted(0, 0, 0, -rect.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                         m_view.fontMetrics().elidedText(item.text, Qt::ElideMiddle, textRect.width()));
        painter.setPen(palette.color(QPalette::PlaceholderText));
        painter.drawText(textRect.adjusted(0, rect.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, item.subtitle);
        // The delete button: a cross in the row's last square.
        const QRectF cross = QRectF(rect.right() - kRowHeight / 2.0 - 6, rect.center().y() - 6, 12, 12);
        painter.setPen(QPen(palette.color(QPalette::Text), 1.6));
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }

private:
    const ChipColors& colors(const QPalette& palette) const
    {
        const QRgb highlight = palette.color(QPalette::Highlight).rgba();
        const QRgb window = palette.color(QPalette::Window).rgba();
        // The colours are remade only when one of these two changes. If chipColors() starts to
        // depend on another palette colour, that one has to join the test.
        if (!m_colors || highlight != m_colorsHighlight || window != m_colorsWindow) {
            m_colors = chipColors(palette);
            m_colorsHighlight = highlight;
            m_colorsWindow = window;
        }
        return *m_colors;
    }

    // The view owns the painter, so the reference stays valid as long as the painter lives.
    const ChipFlowView& m_view;
    // The font the cached fonts, metrics and measure were made for. The caches are mutable because
    // painting and measuring are const.
    mutable QFont m_font;
    mutable std::array<QFont, 2> m_fonts;
    // Optional because QFontMetrics has no default constructor; empty until the first use.
    mutable std::optional<std::array<QFontMetrics, 2>> m_metrics;
    mutable std::optional<ChipMeasure> m_measure;
    mutable std::optional<ChipColors> m_colors;
    mutable ChipBackgrounds m_backgrounds;
    mutable QRgb m_colorsHighlight = 0;
    mutable QRgb m_colorsWindow = 0;
};

// The painter gets a view that is still being built; its constructor only keeps the reference and
// must not call into the view.
ChipFlowView::ChipFlowView(QWidget* parent) : QAbstractItemView(parent), m_painter(std::make_unique<Painter>(*this))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Leaves the background unfilled, so what lies behind the view shows between the chips.
    viewport()->setAutoFillBackground(false);
}

// Defined here because unique_ptr needs the complete Painter class to delete it, and the header
// only declares it.
ChipFlowView::~ChipFlowView() = default;

void ChipFlowView::setModel(QAbstractItemModel* model)
{
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    // Null for a model of another type; items() then returns an empty list and the layout has no
    // rows.
    m_entries = qobject_cast<EntryItemModel*>(model);
    if (model) {
        // Removals and layout changes have no virtual handler that runs after them, so they are
        // connected by hand. Insertions, data changes and resets arrive through the overrides
        // below.
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ChipFlowView::invalidateLayout);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ChipFlowView::invalidateLayout);
    }
    invalidateLayout();
}

const QList<EntryItem>& ChipFlowView::items() const
{
    // Static, so that a reference to it can be returned.
    static const QList<EntryItem> none;
    return m_entries ? m_entries->items() : none;
}

void ChipFlowView::setRows(bool rows)
{
    if (rows == m_rows)
        return;
    m_rows = rows;
    invalidateLayout();
}

void ChipFlowView::setFitsContent(bool fits)
{
    m_fitsContent = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    updateGeometry();
}

QSize ChipFlowView::sizeHint() const
{
    if (!m_fitsContent)
        return QAbstractItemView::sizeHint();
    // One line of chips already asks for kHeight + 14, so in the flow the minimum counts only when
    // there are no items: an empty list keeps about a chip's height.
    return {QAbstractItemView::sizeHint().width(), std::max(ChipMeasure::kHeight + 12, contentHeight() + 4)};
}

MeasureEntryItems ChipFlowView::measure() const
{
    // Captures the font by value and nothing of the view, and builds a ChipMeasure per call, so
    // the function can outlive the view and calls share no width cache.
    return [font = font()](QList<EntryItem>& items) {
        const ChipMeasure measure(font);
        for (EntryItem& item : items)
            if (item.width == 0)
                item.width = measure.width(item);
    };
}

void ChipFlowView::invalidateLayout()
{
    // Nothing is computed here. Several changes in a row cost one layout, done by the delayed pass
    // or by the first query before it.
    m_laidOut = false;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void ChipFlowView::ensureLayout() const
{
    const QList<EntryItem>& items = this->items();
    const int width = viewport()->width();
    // The row count and width are compared as well as the flag, so a resize or a changed number of
    // items is noticed even before any handler has marked the layout stale.
    if (m_laidOut && m_rowCount == items.size() && m_linesWidth == width)
        return;
    m_laidOut = true;
    m_rowCount = int(items.size());
    m_linesWidth = width;
    if (m_rows) {
        // Rows need no line table, since a row's number is its line; the flow's old lines are
        // dropped.
        m_lines = {};
        return;
    }
    std::vector<int> widths;
    widths.reserve(items.size());
    for (const EntryItem& item : items)
        widths.push_back(m_painter->width(item));
    m_lines = ChipFlowLines(std::move(widths), width);
}

void ChipFlowView::doItemsLayout()
{
    ensureLayout();
    QAbstractItemView::doItemsLayout();
}

void ChipFlowView::updateGeometries()
{
    const int height = contentHeight();
    verticalScrollBar()->setSingleStep(lineHeight());
    verticalScrollBar()->setPageStep(viewport()->height());
    // The range is what does not fit: content of 500 in a viewport of 200 scrolls from 0 to 300,
    // and content that fits gives 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    horizontalScrollBar()->setRange(0, 0);
    // Asks the parent layout for a new size only when the height differs from the last one
    // reported. The resize that follows comes back here, and without the comparison the two could
    // keep triggering each other.
    if (m_fitsContent && height != m_shownHeight) {
        m_shownHeight = height;
        updateGeometry();
    }
    QAbstractItemView::updateGeometries();
}

void ChipFlowView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    invalidateLayout();
}

void ChipFlowView::reset()
{
    QAbstractItemView::reset();
    invalidateLayout();
}

void ChipFlowView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    invalidateLayout();
}

int ChipFlowView::lineHeight() const { return m_rows ? kRowHeight : kLinePitch; }

int ChipFlowView::contentHeight() const
{
    ensureLayout();
    return m_rows ? m_rowCount * kRowHeight : m_lines.lineCount() * kLinePitch;
}

int ChipFlowView::lineOf(int row) const { return m_rows ? row : m_lines.lineOf(row); }

QRect ChipFlowView::itemRect(int row) const
{
    ensureLayout();
    // An unknown row gives a null rectangle, which scrollTo() takes as nothing to show.
    if (row < 0 || row >= m_rowCount)
        return {};
    if (m_rows)
        return {0, row * kRowHeight, m_linesWidth, kRowHeight};
    return {m_lines.x(row), ChipFlowLines::kMargin + m_lines.lineOf(row) * kLinePitch, m_lines.width(row), ChipMeasure::kHeight};
}

int ChipFlowView::rowAt(QPoint point) const
{
    ensureLayout();
    if (point.x() < 0 || point.y() < 0)
        return -1;
    if (m_rows) {
        const int row = point.y() / kRowHeight;
        return point.x() < m_linesWidth && row < m_rowCount ? row : -1;
    }
    const int y = point.y() - ChipFlowLines::kMargin;
    if (y < 0 || y % kLinePitch >= ChipMeasure::kHeight)
        return -1;
    return m_lines.chipAt(y / kLinePitch, point.x());
}

std::pair<int, int> ChipFlowView::linesBetween(int top, int bottom) const
{
    ensureLayout();
    const int lines = m_rows ? m_rowCount : m_lines.lineCount();
    const int first = std::clamp(top / lineHeight(), 0, lines);
    const int last = std::clamp((bottom + lineHeight() - 1) / lineHeight(), first, lines);
    return {first, last};
}

QRect ChipFlowView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model())
        return {};
    return itemRect(index.row()).translated(0, -verticalOffset());
}

QModelIndex ChipFlowView::indexAt(const QPoint& point) const
{
    // The point is relative to the viewport; adding the scroll value turns it into a content
    // point.
    const int row = rowAt(point + QPoint(0, verticalOffset()));
    return row < 0 ? QModelIndex() : model()->index(row, 0, rootIndex());
}

int ChipFlowView::verticalOffset() const { return verticalScrollBar()->value(); }

void ChipFlowView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // The scroll range of items just delivered.
    executeDelayedItemsLayout();
    // An invalid index becomes row -1 and so a null rectangle.
    const QRect rect = itemRect(index.isValid() ? index.row() : -1);
    if (rect.isNull())
        return;
    const int height = viewport()->height();
    const int top = verticalOffset();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    // Scrolls only if the item sticks out, and then just far enough to leave a margin beside it.
    // Row 9 ends at pixel 439, so a viewport of 200 scrolls to 439 + 1 + 5 - 200 = 245.
    case EnsureVisible:
        if (rect.top() < top)
            bar->setValue(rect.top() - ChipFlowLines::kMargin);
        else if (rect.bottom() >= top + height)
            bar->setValue(rect.bottom() + 1 + ChipFlowLines::kMargin - height);
        break;
    case PositionAtTop: bar->setValue(rect.top() - ChipFlowLines::kMargin); break;
    case PositionAtBottom: bar->setValue(rect.bottom() + 1 + ChipFlowLines::kMargin - height); break;
    case PositionAtCenter: bar->setValue(rect.center().y() - height / 2); break;
    }
}

QModelIndex ChipFlowView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    ensureLayout();
    // Past this point there is at least one line and one item, which the clamps below need for a
    // valid upper bound.
    if (m_rowCount == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    // The item of another line under the middle of this one (or the nearest before it).
    auto onLine = [&](int line) {
        // Up from the first line or down from the last stays on that line, and the same middle
        // finds the same chip again.
        line = std::clamp(line, 0, (m_rows ? m_rowCount : m_lines.lineCount()) - 1);
        return m_rows ? line : m_lines.chipNear(line, m_lines.x(row) + m_lines.width(row) / 2);
    };
    // At least one, so the page keys still move when the viewport is lower than a line.
    const int pageLines = std::max(1, viewport()->height() / lineHeight());
    int next = row;
    switch (action) {
    case MoveLeft:
    case MovePrevious: next = row - 1; break;
    case MoveRight:
    case MoveNext: next = row + 1; break;
    case MoveUp: next = onLine(lineOf(row) - 1); break;
    case MoveDown: next = onLine(lineOf(row) + 1); break;
    case MovePageUp: next = onLine(lineOf(row) - pageLines); break;
    case MovePageDown: next = onLine(lineOf(row) + pageLines); break;
    case MoveHome: next = 0; break;
    case MoveEnd: next = m_rowCount - 1; break;
    }
    // Left of the first item or right of the last stays put; the cursor does not wrap around.
    return model()->index(std::clamp(next, 0, m_rowCount - 1), 0, rootIndex());
}

void ChipFlowView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    const QRect content = rect.normalized().translated(0, verticalOffset());
    QItemSelection selection;
    // linesBetween() takes an exclusive end, while QRect::bottom() is the last pixel inside.
    const auto [first, last] = linesBetween(content.top(), content.bottom() + 1);
    for (int line = first; line < last; ++line) {
        const int start = m_rows ? line : m_lines.lineStart(line);
        const int end = m_rows ? line + 1 : m_lines.lineEnd(line);
        // The lines only narrow the search; each item is still tested, so a rectangle lying in a
        // gap selects nothing.
        for (int row = start; row < end; ++row)
            if (itemRect(row).intersects(content))
                selection.select(model()->index(row, 0, rootIndex()), model()->index(row, 0, rootIndex()));
    }
    selectionModel()->select(selection, flags);
}

QRegion ChipFlowView::visualRegionForSelection(const QItemSelection& selection) const
{
    // Only what is on screen: a selection can span every item.
    const auto [first, last] = linesBetween(verticalOffset(), verticalOffset() + viewport()->height());
    // With no visible line, both bounds become 0 and the loop below does not run; lineStart() and
    // lineEnd() must not be asked for a line that does not exist.
    const int firstRow = m_rows ? first : first < last ? m_lines.lineStart(first) : 0;
    const int endRow = m_rows ? last : first < last ? m_lines.lineEnd(last - 1) : 0;
    QRegion region;
    for (const QItemSelectionRange& range : selection)
        for (int row = std::max(range.top(), firstRow); row <= std::min(range.bottom(), endRow - 1); ++row)
            region += itemRect(row).translated(0, -verticalOffset());
    return region;
}

void ChipFlowView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<EntryItem>& items = this->items();
    const int offset = verticalOffset();
    // Only the lines touching the exposed area are painted. The call also brings the layout up to
    // date with items(), so the rows below are valid indexes into that list.
    const auto [first, last] = linesBetween(event->rect().top() + offset, event->rect().bottom() + 1 + offset);
    // Fetched once per paint event and not once per chip.
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    for (int line = first; line < last; ++line) {
        const int start = m_rows ? line : m_lines.lineStart(line);
        const int end = m_rows ? line + 1 : m_lines.lineEnd(line);
        for (int row = start; row < end; ++row) {
            const QRect rect = itemRect(row).translated(0, -offset);
            if (m_rows)
                m_painter->paintRow(painter, rect, items[row]);
            else
                m_painter->paintChip(painter, rect, items[row],
                                     std::any_of(selected.begin(), selected.end(), [row](const QModelIndex& i) { return i.row() == row; }));
        }
    }
}

void ChipFlowView::changeEvent(QEvent* event)
{
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Items that carry a width keep the old font's until they are measured again, because the
        // painter trusts any width above 0. The signal asks the owner for that.
        invalidateLayout();
        emit measureChanged();
    }
}

void ChipFlowView::askRemoval(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const EntryItemKind kind = kindOf(index);
    // Labels and the add item are ignored. The request names the entry by id, not by row, so it
    // still fits if rows move before it is handled.
    if (kind == EntryItemKind::entry || kind == EntryItemKind::marked)
        emit removeRequested(index.data(EntryItemModel::idRole).toLongLong());
}

void ChipFlowView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // As rows, removal belongs to the delete button, so a double click does nothing. The base
    // handler is not called in either mode, and accepting the event keeps it from the parent.
    if (!m_rows)
        askRemoval(index);
    event->accept();
}

void ChipFlowView::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractItemView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (kindOf(index) == EntryItemKind::add) {
        emit addRequested();
        return;
    }
    // The button's area starts at the text's right limit and reaches the item's edge, wider than
    // the painted cross.
    if (m_rows && event->position().x() >= visualRect(index).right() - kRowHeight - 8)
        askRemoval(index);
}

void ChipFlowView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu opened from the keyboard has no useful pointer position, so it acts on the current
    // item and opens at that item's lower left corner.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    const EntryItemKind kind = kindOf(index);
    if (kind != EntryItemKind::entry && kind != EntryItemKind::marked)
        return;
    QMenu menu(this);
    // The id is copied before the menu opens: exec() runs an event loop in which the model can
    // change and the index go stale.
    const qint64 id = index.data(EntryItemModel::idRole).toLongLong();
    menu.addAction(tr2(QStringLiteral("Delete"), QStringLiteral("删除")), this, [this, id] { emit removeRequested(id); });
    menu.exec(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(index).bottomLeft()));
}

void ChipFlowView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        // The key is consumed even if the current item cannot be removed.
        askRemoval(currentIndex());
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

}  // namespace kaliro::routing
