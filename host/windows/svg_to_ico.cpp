// Build tool: the program's Windows icon (icon 101) from the application's own SVG icon,
// as an .ico of PNG images at the sizes Windows asks for.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>

namespace {

void append16(QByteArray& out, quint16 value)
{
    // The icon format is little-endian, so the bytes are put in that order whatever the build
    // machine uses.
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void append32(QByteArray& out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage, 1 an unreadable SVG or a failed write.
    if (argc != 3) {
        std::fprintf(stderr, "usage: svg_to_ico <icon.svg> <icon.ico>\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    QList<QByteArray> images;
    for (int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; without the fill, whatever the SVG leaves unpainted
        // would show garbage.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        // Painting must be finished before the image is saved.
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        images.append(png);
    }

    // ICONDIR, one ICONDIRENTRY per image (a size of 256 is written as 0), then the images.
    QByteArray ico;
    // Reserved word 0, then type 1 for an icon, then the number of images.
    append16(ico, 0);
    append16(ico, 1);
    append16(ico, static_cast<quint16>(images.size()));
    // Image data starts after the 6-byte header and the 16-byte entries: six images give 6 + 16 *
    // 6 = 102.
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const auto side = static_cast<char>(sizes[i] == 256 ? 0 : sizes[i]);
        // Width and height, then no palette colours and a reserved byte.
        ico.append(side).append(side).append('\0').append('\0');
        // One colour plane at 32 bits per pixel.
        append16(ico, 1);
        append16(ico, 32);
        append32(ico, static_cast<quint32>(images[i].size()));
        append32(ico, offset);
        // Images lie back to back in entry order: if the first takes 500 bytes, the second starts
        // at 602.
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images)
        ico.append(image);

    QFile out(QString::fromLocal8Bit(argv[2]));
    // A short write counts as a failure too.
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
