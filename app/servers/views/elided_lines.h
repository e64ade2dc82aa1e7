#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kaliro::servers {

class ShapedText;

// Lines of one font, elided on the right to one width, as glyphs to draw: they look as
// the elided text laid out as a static text would. A new text is shaped once, a long
// one only as far as it can show: it is cut from its own glyphs where right elision
// cuts it, and the ellipsis, shaped when the lines are made, is set after them. Text
// that a cut would draw differently (right to left, in several fonts, with tabs, or a
// ligature across the cut) is elided and then shaped again. The lines of the last few
// thousand texts are kept.
class ElidedLines {
public:
    ElidedLines(const QFont& font, int width);
    ElidedLines(const ElidedLines&) = delete;
    ElidedLines& operator=(const ElidedLines&) = delete;

    const QFont& font() const { return m_font; }
    int width() const { return m_width; }
    const QFontMetrics& metrics() const { return m_metrics; }
    // Glyph positions are from the line's top left.
    const QList<QGlyphRun>& glyphs(const QString& text);

    static constexpr int kMaxKept = 4096;

private:
    QList<QGlyphRun> elided(const QString& text);
    qsizetype reachPastWidth(const QString& text);
    // `head`: the text's start only, whose last character may shape otherwise.
    std::optional<QList<QGlyphRun>> cutBeforeEllipsis(const ShapedText& whole, const QString& text, bool head);
    qreal advanceBeforeEllipsis(const QString& character);

    QFont m_font;
    int m_width;
    QFontMetrics m_metrics;
    QString m_ellipsisText;
    QList<QGlyphRun> m_ellipsis;
    qreal m_ellipsisWidth = 0;
    QHash<QChar, qreal> m_advances;
    QHash<QString, qreal> m_advanceBeforeEllipsis;  // by the character
    QHash<QString, QList<QGlyphRun>> m_kept;         // by the full text
};

}  // namespace kaliro::servers
