#include "app/base/views/theme_icons.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <map>
#include <tuple>

namespace kaliro {
namespace {

// Draws the picture at the pixel size a paint asks for, when it first asks for it: a
// window shows each icon at one scale, and rendering every scale up front cost the
// start-up as much as laying out the shell.
class SvgIconEngine final : public QIconEngine {
public:
    SvgIconEngine(QByteArray svg, int size) : m_svg(std::move(svg)), m_size(size) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap sharp = pixmap(rect.size() * scale, mode, state);
        sharp.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, sharp);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return QSize(m_size, m_size).scaled(size, Qt::KeepAspectRatio);
    }

    // `size` in device pixels: QIcon asks for the logical size times the screen's scale
    // (through the default scaledPixmap) and sets the pixmap's ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize pixels = actualSize(size, mode, state);
        if (pixels.isEmpty())
            return {};
        const Key key{pixels.width(), pixels.height(), mode, state};
        if (const auto found = m_rendered.find(key); found != m_rendered.end())
            return found->second;
        // A few sizes at most are asked for; a caller stepping through many starts over.
        if (m_rendered.size() >= kMaxRendered)
            m_rendered.clear();
        QPixmap drawn(pixels);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        QSvgRenderer(m_svg).render(&painter);
        painter.end();
        // Qt's own icon gives the disabled and selected forms the style's look.
        QPixmap result = mode == QIcon::Normal || mode == QIcon::Active ? drawn : QIcon(drawn).pixmap(pixels, mode, state);
        m_rendered.emplace(key, result);
        return result;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_size, m_size)}; }
    QString key() const override { return QStringLiteral("kaliro.svg"); }
    QIconEngine* clone() const override { return new SvgIconEngine(*this); }

private:
    using Key = std::tuple<int, int, QIcon::Mode, QIcon::State>;
    static constexpr std::size_t kMaxRendered = 8;

    QByteArray m_svg;
    int m_size;
    std::map<Key, QPixmap> m_rendered;
};

}  // namespace

QIcon svgIcon(const QString& path, int size, const std::function<void(QByteArray&)>& edit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    if (edit)
        edit(svg);
    return QIcon(new SvgIconEngine(std::move(svg), size));
}

QIcon themedIcon(const QString& name, const QColor& color, int size)
{
    return svgIcon(QStringLiteral(":/assets/icons/%1.svg").arg(name), size,
                   [&color](QByteArray& svg) { svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1()); });
}

}  // namespace kaliro
