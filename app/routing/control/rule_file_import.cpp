#include "app/routing/control/rule_file_import.h"

#include "app/base/localization.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/api_client/grpc_error.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace kaliro::routing {

QString ruleFileTooLargeText() { return tr2(QStringLiteral("The file is larger than 64 MiB"), QStringLiteral("文件超过64 MiB")); }

QFuture<QByteArray> readRuleFile(const QString& path)
{
    // The pool wraps what its task throws; the failure is raised by the continuation,
    // so callers see its text.
    struct Read {
        QByteArray content;
        QString error;
    };
    return QtConcurrent::run([path] {
               QFile file(path);
               if (QFileInfo(path).size() > kMaxRuleFileBytes)
                   return Read{{}, ruleFileTooLargeText()};
               if (!file.open(QIODevice::ReadOnly))
                   return Read{{}, tr2(QStringLiteral("Cannot read %1"), QStringLiteral("无法读取%1")).arg(QFileInfo(path).fileName())};
               // The size can change between the check and the read.
               QByteArray content = file.read(kMaxRuleFileBytes + 1);
               if (content.size() > kMaxRuleFileBytes)
                   return Read{{}, ruleFileTooLargeText()};
               return Read{std::move(content), {}};
           })
        .then([](Read read) {
            if (!read.error.isEmpty())
                throw std::runtime_error(read.error.toStdString());
            return std::move(read.content);
        });
}

ParseRuleFile coreRuleFileParser(core_control::CoreClient& client)
{
    return [&client](const QByteArray& content) {
        return client.parseClashRuleFile(content).onFailed(
            [](const core_control::GrpcError& error) -> zuel::api::ParseClashRuleFileResponse {
                if (error.code() == grpc::StatusCode::RESOURCE_EXHAUSTED)
                    throw std::runtime_error(ruleFileTooLargeText().toStdString());
                throw error;
            });
    };
}

std::optional<QString> malformedRuleEntry(const zuel::api::ParseClashRuleFileResponse& response)
{
    const auto malformed = [](const QString& what) {
        return tr2(QStringLiteral("The file gave a malformed entry: %1"), QStringLiteral("文件中有无效条目：%1")).arg(what);
    };
    for (const zuel::common::geo::Domain& domain : response.domains())
        if (!zuel::common::geo::DomainType_IsValid(domain.type()))
            return malformed(QString::fromStdString(domain.value()));
    for (const zuel::common::geo::CIDR& cidr : response.cidrs()) {
        const std::size_t length = cidr.ip().size();
        if ((length != 4 && length != 16) || cidr.prefix() > length * 8)
            return malformed(QString::fromLatin1(QByteArray::fromStdString(cidr.ip()).toHex()) + u'/' + QString::number(cidr.prefix()));
    }
    for (const zuel::AppId& app : response.appids())
        if (!zuel::AppIdType_IsValid(app.type()))
            return malformed(QString::fromStdString(app.value()));
    return std::nullopt;
}

}  // namespace kaliro::routing
