#include "app/nodes/import/clipboard_content.h"

#include "app/nodes/import/qr_code_reader.h"

#include <QImage>
#include <QMimeData>

namespace kaliro::nodes {

namespace {

// The image on the clipboard: null when there is none; `offered` tells whether any
// image was offered at all.
QImage clipboardImage(const QMimeData& data, bool& offered)
{
    if (data.hasImage()) {
        offered = true;
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull())
            return image;
    }
    for (const QString& format : data.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        const QByteArray bytes = data.data(format);
        if (bytes.isEmpty())
            continue;
        offered = true;
        // The format comes from the bytes; a declared type may be wrong.
        const QImage image = QImage::fromData(bytes);
        if (!image.isNull())
            return image;
    }
    return {};
}

}  // namespace

ClipboardContent readClipboardContent(const QMimeData* data)
{
    if (!data)
        return {};
    const QString text = data->text().trimmed();
    if (!text.isEmpty())
        return {ClipboardContent::Kind::text, text};
    bool offered = false;
    const QImage image = clipboardImage(*data, offered);
    if (!offered)
        return {};
    const std::optional<QString> code = image.isNull() ? std::nullopt : readQrCodeFromImage(image);
    if (!code)
        return {ClipboardContent::Kind::unreadable, {}};
    const QString codeText = code->trimmed();
    if (codeText.isEmpty())
        return {};
    return {ClipboardContent::Kind::text, codeText};
}

}  // namespace kaliro::nodes
