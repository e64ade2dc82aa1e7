#pragma once

#include "app/store/store_error.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace kaliro::store::migrations {

// Parses a stored blob as `Message` (a new message merged from the bytes); `what`
// names the row in the error, never its contents.
template <typename Message>
Message parseBlob(const QByteArray& bytes, const QString& what)
{
    Message message;
    if (!message.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size())))
        throw StoreError(QStringLiteral("%1 does not parse as %2")
                             .arg(what, QString::fromStdString(std::string(Message::descriptor()->full_name()))));
    return message;
}

template <typename Message>
QByteArray serializedBlob(const Message& message)
{
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace kaliro::store::migrations
