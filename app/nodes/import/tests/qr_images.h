#pragma once

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace kaliro::nodes::testing {

// A picture holding a QR code of `text`, drawn by zxing-cpp's writer in black on
// white at `side` pixels, with a light background around it like a screenshot has.
inline QImage qrImage(const QString& text, int side = 240)
{
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
            .setMargin(2)
            .setEncoding(ZXing::CharacterSet::UTF8)
            .encode(text.toStdWString(), side, side);
    QImage code(bits.width(), bits.height(), QImage::Format_RGB32);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            code.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    QImage picture(side + 80, side + 60, QImage::Format_ARGB32);
    picture.fill(qRgb(236, 240, 246));
    QPainter(&picture).drawImage(40, 30, code);
    return picture;
}

inline QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace kaliro::nodes::testing
