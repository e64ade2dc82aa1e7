#pragma once

#include "zuel/api.pb.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace kaliro::core_control {
class CoreClient;
}

namespace kaliro::routing {

// The largest rule file the add dialogs read; the core and the API client accept
// messages of this size.
inline constexpr qint64 kMaxRuleFileBytes = 64 * 1024 * 1024;

// "The file is larger than 64 MiB".
QString ruleFileTooLargeText();

// The file's bytes, read off the UI thread. Fails with ruleFileTooLargeText() for a
// file over kMaxRuleFileBytes (before reading it) and with a text naming the file
// when it cannot be read.
QFuture<QByteArray> readRuleFile(const QString& path);

// What the dialogs call to have a rule file parsed.
using ParseRuleFile = std::function<QFuture<zuel::api::ParseClashRuleFileResponse>(const QByteArray& content)>;

// Through CoreClient::parseClashRuleFile; a core that refuses the message's size fails
// with ruleFileTooLargeText() rather than gRPC's text.
ParseRuleFile coreRuleFileParser(core_control::CoreClient& client);

// The message for the first entry of a parse reply that the store must not take: an
// unknown domain or app type, an address that is not 4 or 16 bytes, a prefix longer
// than its address. None when every entry is sound.
std::optional<QString> malformedRuleEntry(const zuel::api::ParseClashRuleFileResponse& response);

}  // namespace kaliro::routing
