#pragma once

#include <QString>

#include <optional>

class QImage;

namespace kaliro::nodes {

// The text of the QR code in the image; none when the image holds no readable QR
// code. Other barcode kinds are not looked for.
std::optional<QString> readQrCodeFromImage(const QImage& image);

}  // namespace kaliro::nodes
