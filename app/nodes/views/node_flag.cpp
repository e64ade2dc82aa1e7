/*
 * Draws country flags from SVG resources and caches the pixmaps by country code. flag checks the
 * code through flagCode, picks the flag or a placeholder, and has render draw it on the first
 * request. The cache holds one size and pixel ratio at a time.
 */
#include "app/nodes/views/node_flag.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace kaliro::nodes {

std::optional<QString> flagCode(const QString& countryCode)
{
    const QString code = countryCode.toLower();
    if (code.size() != 2)
        return std::nullopt;
    // Only ASCII letters pass, so the code can go into a resource path as it is: "DE" gives "de",
    // while "d1" gives none.
    for (const QChar c : code)
        if (c < QLatin1Char('a') || c > QLatin1Char('z'))
            return std::nullopt;
    return code;
}

QPixmap NodeFlagCache::flag(const QString& countryCode, QSize size, qreal devicePixelRatio)
{
    // The table draws every flag at one size; another size or screen starts over.
    if (size != m_size || devicePixelRatio != m_devicePixelRatio) {
        m_pixmaps.clear();
        m_size = size;
        m_devicePixelRatio = devicePixelRatio;
    }
    // Codes that are not valid share the empty key, and with it one placeholder pixmap.
    const QString code = flagCode(countryCode).value_or(QString());
    auto it = m_pixmaps.constFind(code);
    if (it == m_pixmaps.constEnd()) {
        QString resource = QStringLiteral(":/assets/icons/flags/%1.svg").arg(code);
        const bool placeholder = code.isEmpty() || !QFile::exists(resource);
        if (placeholder)
            resource = QStringLiteral(":/assets/icons/nodes/flag_placeholder.svg");
        // A valid code without a flag file caches the placeholder under its own key, so the file
        // lookup is not repeated.
        it = m_pixmaps.insert(code, render(resource, size, devicePixelRatio, placeholder));
    }
    return *it;
}

QPixmap NodeFlagCache::render(const QString& resource, QSize size, qreal devicePixelRatio, bool placeholder) const
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // The placeholder's SVG takes its colour from here, before parsing; real flags keep their own
    // colours.
    if (placeholder)
        svg.replace("currentColor", m_placeholderColor.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // Scaled to fit the flag's 4:3 box into the size.
    const QSize box = QSize(4, 3).scaled(size, Qt::KeepAspectRatio);
    // In device pixels: a size of 24 by 24 gives a box of 24 by 18, and at ratio 2 a pixmap of 48
    // by 36.
    QPixmap pixmap(box * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is changed and returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    }
    // Set after drawing, because the target rectangle above is in device pixels and a ratio set
    // earlier would scale it again.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace kaliro::nodes
