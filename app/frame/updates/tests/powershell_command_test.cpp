/*
 * Checks the text handed to PowerShell to start an installer, from the quoting of one path,
 * through the whole script, to the encoded command line. Each stage is compared exactly, and the
 * encoded form is decoded again to show that the script survives the trip. These are pure string
 * functions, so no fixture or process is needed.
 */
#include "app/frame/updates/powershell_command.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace kaliro::frame {
namespace {

std::u16string u16(const QString& text) { return text.toStdU16String(); }
QString qs(const std::u16string& text) { return QString::fromStdU16String(text); }

TEST(PowerShellCommand, APathIsOneLiteralWhateverItHolds)
{
    struct Case {
        QString text;
        QString literal;
    };
    const Case cases[] = {
        {QStringLiteral("C:\\Users\\a\\x.exe"), QStringLiteral("'C:\\Users\\a\\x.exe'")},
        {QStringLiteral("C:\\O'Brien"), QStringLiteral("'C:\\O''Brien'")},
        // PowerShell ends a single-quoted string at the typographic quotes too.
        {QStringLiteral("a\u2019b\u2018c\u201Ad\u201Be"), QStringLiteral("'a\u2019\u2019b\u2018\u2018c\u201A\u201Ad\u201B\u201Be'")},
        // Nothing else means anything inside single quotes.
        {QStringLiteral("$(Remove-Item x); `n \"q\" [a] *"), QStringLiteral("'$(Remove-Item x); `n \"q\" [a] *'")},
        {QString(), QStringLiteral("''")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(qs(powerShellLiteral(u16(c.text))), c.literal);
    }
}

TEST(PowerShellCommand, TheScriptGoesEncodedSoTheCommandLineNeverQuotesIt)
{
    // The folder contains brackets and an apostrophe on purpose. Brackets are wildcards to a plain
    // -Path, hence -LiteralPath, and the apostrophe has to come out doubled. The file is then
    // named relative to that folder.
    const std::u16string script = startInstallerScript(u"C:\\Users\\[Admin] O'Neil\\AppData\\Local\\Kaliro\\cache",
                                                       u"KaliroInstaller_1.5.0.exe");
    EXPECT_EQ(qs(script), QStringLiteral("$ErrorActionPreference = 'Stop'; Set-Location -LiteralPath "
                                         "'C:\\Users\\[Admin] O''Neil\\AppData\\Local\\Kaliro\\cache'; "
                                         "Start-Process -FilePath '.\\KaliroInstaller_1.5.0.exe'"));

    const QString arguments = qs(powerShellArguments(script));
    const QString prefix = QStringLiteral("-NoProfile -NonInteractive -WindowStyle Hidden -EncodedCommand ");
    // Must hold before mid() below, which would otherwise cut the arguments at the wrong place.
    ASSERT_TRUE(arguments.startsWith(prefix));
    const QString encoded = arguments.mid(prefix.size());
    // Base64 only: no character the command line or PowerShell would read.
    EXPECT_FALSE(encoded.contains(QLatin1Char(' ')) || encoded.contains(QLatin1Char('"')) || encoded.contains(QLatin1Char('\'')));
    // -EncodedCommand takes Base64 over UTF-16LE. With this option a stray character makes the
    // decoding fail, where the default would skip it and hide the error.
    const QByteArray utf16le = QByteArray::fromBase64(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_EQ(utf16le.size() % 2, 0);
    // The size is halved because the decoded data is counted in bytes and fromUtf16() takes code
    // units of two bytes.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16le.constData()), utf16le.size() / 2), qs(script));

    // Every padding length comes out whole.
    for (const char16_t* text : {u"a", u"ab", u"abc"}) {
        // The texts give 2, 4 and 6 bytes, which Base64 ends with one, two and no "=" signs.
        const QString args = qs(powerShellArguments(text)).mid(prefix.size());
        const QByteArray bytes = QByteArray::fromBase64(args.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2),
                  QString::fromStdU16String(text));
    }
}

}  // namespace
}  // namespace kaliro::frame
