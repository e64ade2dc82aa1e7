#include "app/servers/views/elided_lines.h"

#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kaliro::servers {

// Text laid out as a static text lays it out: plain lines of unbounded width, one
// under the other. The layout keeps its shaping, so that positions and the glyphs of
// any range come without shaping again.
class ShapedText {
public:
    ShapedText(const QString& text, const QFont& font) : m_layout(text, font), m_size(int(text.size()))
    {
        // The widest line a text layout takes.
        constexpr qreal kUnbounded = INT_MAX / 256;
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(kUnbounded);
            line.setPosition(QPointF(0, height));
            height += line.height();
            if (line.leading() < 0)
                height += std::ceil(line.leading());
        }
        m_layout.endLayout();
    }

    QList<QGlyphRun> glyphs(int from = -1, int length = -1) const { return m_layout.glyphRuns(from, length); }
    bool isOneLine() const { return m_layout.lineCount() == 1; }
    QTextLine line() const { return m_layout.lineAt(0); }
    qreal width() const { return line().horizontalAdvance(); }
    int nextCharacter(int position) const { return m_layout.nextCursorPosition(position); }
    int size() const { return m_size; }

private:
    QTextLayout m_layout;
    int m_size;
};

ElidedLines::ElidedLines(const QFont& font, int width) : m_font(font), m_width(width), m_metrics(font)
{
    // Right elision's ellipsis: the character where the font has it, else three dots.
    const bool hasEllipsis = QRawFont::fromFont(font).supportsCharacter(QChar(0x2026));
    m_ellipsisText = hasEllipsis ? QString(QChar(0x2026)) : QStringLiteral("...");
    const ShapedText ellipsis(m_ellipsisText, font);
    m_ellipsis = ellipsis.glyphs();
    m_ellipsisWidth = ellipsis.width();
}

const QList<QGlyphRun>& ElidedLines::glyphs(const QString& text)
{
    auto found = m_kept.constFind(text);
    if (found != m_kept.constEnd())
        return *found;
    if (m_kept.size() >= kMaxKept)
        m_kept.clear();
    return *m_kept.insert(text, elided(text));
}

QList<QGlyphRun> ElidedLines::elided(const QString& text)
{
    // A long text is cut from the shaping of its head alone, when the cut falls
    // before the head's last character (the one shaped without what follows it).
    const qsizetype reach = reachPastWidth(text);
    if (reach < text.size()) {
        const QString head = text.left(reach);
        if (std::optional<QList<QGlyphRun>> cut = cutBeforeEllipsis(ShapedText(head, m_font), head, true))
            return *cut;
    }
    const ShapedText whole(text, m_font);
    if (whole.isOneLine() && whole.width() <= m_width)
        return whole.glyphs();
    if (std::optional<QList<QGlyphRun>> cut = cutBeforeEllipsis(whole, text, false))
        return *cut;
    return ShapedText(m_metrics.elidedText(text, Qt::ElideRight, m_width), m_font).glyphs();
}

qsizetype ElidedLines::reachPastWidth(const QString& text)
{
    // Each character's own advance, kept by the character: the sum runs past the width
    // a few characters before the shaped text does, kerning or not.
    constexpr qsizetype kMargin = 4;
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        auto found = m_advances.constFind(text[i]);
        if (found == m_advances.constEnd())
            found = m_advances.insert(text[i], m_metrics.horizontalAdvance(text[i]));
        x += *found;
        if (x > m_width) {
            qsizetype end = std::min(text.size(), i + 1 + kMargin);
            if (end < text.size() && text[end - 1].isHighSurrogate())
                ++end;
            return end;
        }
    }
    return text.size();
}

std::optional<QList<QGlyphRun>> ElidedLines::cutBeforeEllipsis(const ShapedText& whole, const QString& text, bool head)
{
    // Only where the kept glyphs are the glyphs the shown text would have: one line of
    // left-to-right text in the ellipsis' own font (a fallback font takes the ellipsis
    // from the script before it), a glyph for each character (no ligature or cluster to
    // split), and no tabs (whose width depends on where they stand).
    const QList<QGlyphRun> all = whole.glyphs();
    const qreal room = m_width - m_ellipsisWidth;
    if (!whole.isOneLine() || all.size() != 1 || m_ellipsis.isEmpty() || text.contains(QLatin1Char('\t')) || room < 0)
        return std::nullopt;
    QGlyphRun kept = all.front();
    const QList<QPointF> positions = kept.positions();
    if (kept.isRightToLeft() || kept.rawFont() != m_ellipsis.front().rawFont() || positions.size() != whole.size())
        return std::nullopt;
    // The widest run of whole characters narrower than the room beside the ellipsis, as
    // right elision measures it: found from the glyphs' places, confirmed on both sides
    // of the cut by the layout's own measure.
    int end = 0;
    int lastStart = 0;
    int next = whole.nextCharacter(0);
    for (; next < whole.size() && positions[next].x() < room; next = whole.nextCharacter(next)) {
        lastStart = end;
        end = next;
    }
    const QTextLine line = whole.line();
    const qreal endX = line.cursorToX(end);
    const qreal lastX = line.cursorToX(lastStart);
    if (endX != positions[end].x() || lastX != positions[lastStart].x() || (end > 0 && endX >= room) ||
        (next < whole.size() && line.cursorToX(next) < room) || (head && next + 1 >= whole.size()))
        return std::nullopt;
    // The ellipsis follows the last character by that character's advance before an
    // ellipsis (kerned against the ellipsis, not against the character cut off). Its
    // glyphs join the kept ones where they share the font: one run is drawn at once.
    const qreal ellipsisAt = end == 0 ? 0 : lastX + advanceBeforeEllipsis(text.mid(lastStart, end - lastStart));
    QList<quint32> indexes = kept.glyphIndexes().first(end);
    QList<QPointF> placed = positions.first(end);
    QList<QGlyphRun> apart;
    for (QGlyphRun ellipsis : m_ellipsis) {
        QList<QPointF> shifted = ellipsis.positions();
        for (QPointF& position : shifted)
            position.rx() += ellipsisAt;
        if (ellipsis.rawFont() == kept.rawFont()) {
            indexes += ellipsis.glyphIndexes();
            placed += shifted;
        } else {
            ellipsis.setPositions(shifted);
            apart.append(ellipsis);
        }
    }
    kept.setGlyphIndexes(indexes);
    kept.setPositions(placed);
    return QList<QGlyphRun>{kept} + apart;
}

qreal ElidedLines::advanceBeforeEllipsis(const QString& character)
{
    auto found = m_advanceBeforeEllipsis.constFind(character);
    if (found == m_advanceBeforeEllipsis.constEnd()) {
        if (m_advanceBeforeEllipsis.size() >= kMaxKept)
            m_advanceBeforeEllipsis.clear();
        found = m_advanceBeforeEllipsis.insert(character, ShapedText(character + m_ellipsisText, m_font).line().cursorToX(int(character.size())));
    }
    return *found;
}

}  // namespace kaliro::servers
