/*
 * Checks what readClipboardContent makes of clipboard data, and readQrCodeFromImage on its own. A
 * table fills a QMimeData in different ways and compares the kind and text that come back: text
 * goes before an image, and an image counts only through the QR code in it. The other tests cover
 * a PNG with a forged size, several pixel formats, and the application's real clipboard. QR
 * pictures are generated by the shared helpers, so the expected text is known exactly.
 */
#include "app/nodes/import/clipboard_content.h"
#include "app/nodes/import/qr_code_reader.h"
#include "app/nodes/import/tests/qr_images.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kaliro::nodes::testing {
namespace {

using Kind = ClipboardContent::Kind;

const QString kLink = QStringLiteral("trojan://secret-password@127.0.0.2:443?sni=127.0.0.2#Tokyo");

// A picture with no code in it: a gradient with a few boxes.
QImage noCode()
{
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return image;
}

struct ClipboardCase {
    const char* name;
    std::function<void(QMimeData&)> fill;
    Kind kind;
    QString text;
};

// The table separates two outcomes that look alike: data that is there but yields no code is
// unreadable, while nothing usable, or a code holding only blanks, is empty.
TEST(ClipboardContent, TextFirstThenTheQrCodeOfItsImage)
{
    const ClipboardCase cases[] = {
        {"text, trimmed", [](QMimeData& d) { d.setText(QStringLiteral("  \n") + kLink + QStringLiteral("\n")); }, Kind::text, kLink},
        {"text wins over an image",
         [](QMimeData& d) {
             d.setText(kLink);
             d.setImageData(qrImage(QStringLiteral("vless://other@127.0.0.3:443")));
         },
         Kind::text, kLink},
        {"blank text, then the image", [](QMimeData& d) {
             d.setText(QStringLiteral(" \t "));
             d.setImageData(qrImage(kLink));
         }, Kind::text, kLink},
        {"decoded image with a code", [](QMimeData& d) { d.setImageData(qrImage(kLink)); }, Kind::text, kLink},
        {"PNG bytes with a code", [](QMimeData& d) { d.setData(QStringLiteral("image/png"), pngBytes(qrImage(kLink))); }, Kind::text, kLink},
        // The format comes from the bytes, not from the declared type.
        {"PNG bytes declared as JPEG", [](QMimeData& d) { d.setData(QStringLiteral("image/jpeg"), pngBytes(qrImage(kLink))); },
         Kind::text, kLink},
        {"image without a code", [](QMimeData& d) { d.setImageData(noCode()); }, Kind::unreadable, {}},
        {"bytes that are no image", [](QMimeData& d) { d.setData(QStringLiteral("image/png"), QByteArray("not a picture")); },
         Kind::unreadable, {}},
        {"a code of blanks only", [](QMimeData& d) { d.setImageData(qrImage(QStringLiteral("   "))); }, Kind::empty, {}},
        {"nothing", [](QMimeData&) {}, Kind::empty, {}},
        {"an image type without bytes", [](QMimeData& d) { d.setData(QStringLiteral("image/png"), QByteArray()); }, Kind::empty, {}},
        {"other data only", [](QMimeData& d) { d.setData(QStringLiteral("application/octet-stream"), QByteArray("x")); }, Kind::empty, {}},
    };
    for (const ClipboardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so formats set by one case cannot be found by the next.
        QMimeData data;
        c.fill(data);
        const ClipboardContent content = readClipboardContent(&data);
        EXPECT_EQ(content.kind, c.kind);
        EXPECT_EQ(content.text, c.text);
    }
    EXPECT_EQ(readClipboardContent(nullptr).kind, Kind::empty);
}

// The checksum PNG stores after each chunk, computed bit by bit. 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // char may be signed; without the cast a byte such as 0x89 would be sign-extended and flip
        // the upper 24 bits too.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims 12000 by 12000 pixels (576 MB as 32-bit pixels, beyond
// Qt's 128 MB allocation limit) decodes to nothing rather than allocating it.
TEST(ClipboardContent, AnImageBeyondTheAllocationLimitIsUnreadable)
{
    QByteArray png = pngBytes(QImage(1, 1, QImage::Format_RGB32));
    // The IHDR chunk: type at 12, width at 16, height at 20, its CRC at 29.
    const auto put = [&png](int at, quint32 value) {
        // PNG numbers are big-endian, so the shifts run 24, 16, 8, 0: 12000 is 0x2EE0 and is
        // written as 00 00 2E E0.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xff);
    };
    put(16, 12000);
    put(20, 12000);
    // Covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and so comes after both
    // sizes are written. With the old checksum the PNG would be rejected as corrupt, and the test
    // would pass without getting as far as the allocation limit.
    put(29, crc32(png.mid(12, 17)));
    QMimeData data;
    data.setData(QStringLiteral("image/png"), png);
    EXPECT_EQ(readClipboardContent(&data).kind, Kind::unreadable);
}

TEST(ClipboardContent, QrCodesAreReadInEveryImageFormat)
{
    // The Japanese name after the # shows that text beyond ASCII survives the way through the code
    // and back.
    const QString text = QStringLiteral("ss://YWVzLTI1Ni1nY206cGFzcw@127.0.0.4:8388#名前");
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_Indexed8}) {
        SCOPED_TRACE(int(format));
        EXPECT_EQ(readQrCodeFromImage(qrImage(text).convertToFormat(format)), text);
    }
    EXPECT_EQ(readQrCodeFromImage(QImage()), std::nullopt);
    EXPECT_EQ(readQrCodeFromImage(noCode()), std::nullopt);
}

// The platform's own clipboard: the offscreen one hands an image over decoded, with no bytes.
TEST(ClipboardContent, ReadsTheApplicationClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setImage(qrImage(kLink));
    EXPECT_EQ(readClipboardContent(clipboard->mimeData()).text, kLink);
    // Setting text replaces the image, so this read no longer has a QR code to fall back on.
    clipboard->setText(QStringLiteral("vmess://127.0.0.5"));
    EXPECT_EQ(readClipboardContent(clipboard->mimeData()).text, QStringLiteral("vmess://127.0.0.5"));
    clipboard->clear();
    EXPECT_EQ(readClipboardContent(clipboard->mimeData()).kind, Kind::empty);
}

}  // namespace
}  // namespace kaliro::nodes::testing
