#pragma once

#include <QString>

class QMimeData;

namespace kaliro::nodes {

// What the clipboard holds for an import: its text, or else the text of the QR code
// in its image.
struct ClipboardContent {
    enum class Kind {
        text,         // `text` is the text, or the QR code's text, trimmed and not empty
        empty,        // neither text nor an image, or a QR code without text
        unreadable,   // an image that does not decode, or holds no readable QR code
    };
    Kind kind = Kind::empty;
    QString text;
};

// Text first; then the image the platform hands over decoded, then the bytes of any
// image/* format, decoded with Qt's image allocation limit (an image larger than it is
// unreadable, not a reason to run out of memory). `data` may be null.
ClipboardContent readClipboardContent(const QMimeData* data);

}  // namespace kaliro::nodes
