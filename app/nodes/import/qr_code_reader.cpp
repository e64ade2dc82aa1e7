#include "app/nodes/import/qr_code_reader.h"

#include <ZXing/ReadBarcode.h>

#include <QImage>

namespace kaliro::nodes {

std::optional<QString> readQrCodeFromImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    // The reader works on luminance; one byte a pixel is what it would make itself.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The hybrid binariser: local thresholds, so photos with uneven light still read.
    hints.setBinarizer(ZXing::Binarizer::LocalAverage);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

}  // namespace kaliro::nodes
