/*
 * Turns a file the user picks into text for a key field; a cancelled dialog, a failed read and bad
 * UTF-8 all come back as none, and only the failed read shows a message.
 */
#include "app/servers/views/server_view_context.h"

#include "app/base/error.h"
#include "app/base/notifier.h"
#include "app/servers/server_secrets.h"

#include <QFileDialog>
#include <QStringDecoder>

namespace kaliro::servers {

std::optional<QString> DialogKeyFilePicker::pickFile(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> pickKeyText(KeyFilePicker* picker, QWidget* parent)
{
    if (!picker)
        return std::nullopt;
    const std::optional<QString> path = picker->pickFile(parent);
    if (!path)
        return std::nullopt;
    QByteArray bytes;
    try {
        bytes = readKeyFile(*path);
    } catch (const Error& e) {
        showSnackbar(e.text());
        return std::nullopt;
    }
    // Stateless makes a multi-byte character cut off at the end of the file an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace kaliro::servers
