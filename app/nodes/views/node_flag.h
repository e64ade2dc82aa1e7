#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>

namespace kaliro::nodes {

// The flag file's code for a country code: the code in lower case when it is two
// letters a-z; none otherwise (no outside text ever becomes a path).
std::optional<QString> flagCode(const QString& countryCode);

// Flags drawn once per code. Each flag is rendered into a pixmap of its
// own (4:3 inside `size`), which clips what Qt Svg 6.4 would draw past the flag's
// edge: it ignores clipPath, which a quarter of the flags rely on. Codes without a
// flag file, and the empty code, give the placeholder.
class NodeFlagCache {
public:
    explicit NodeFlagCache(QColor placeholderColor) : m_placeholderColor(placeholderColor) {}
    QPixmap flag(const QString& countryCode, QSize size, qreal devicePixelRatio);

private:
    QPixmap render(const QString& resource, QSize size, qreal devicePixelRatio, bool placeholder) const;

    QColor m_placeholderColor;
    QSize m_size;
    qreal m_devicePixelRatio = 0;
    QHash<QString, QPixmap> m_pixmaps;  // by flagCode, "" for the placeholder
};

}  // namespace kaliro::nodes
