/*
 * Brings a rule file from disk to entries fit for the store in three separate steps. readRuleFile
 * loads the bytes on a pool thread, the function from coreRuleFileParser sends them to the core,
 * and malformedRuleEntry checks the reply, which callers do before storing anything from it. Both
 * the read and the parse report an oversized file with the same text.
 */
#include "app/routing/control/rule_file_import.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/api_client/grpc_error.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace kaliro::routing {

QString ruleFileTooLargeText() { return tr2(QStringLiteral("The file is larger than 64 MiB"), QStringLiteral("文件超过64 MiB")); }

QFuture<QByteArray> readRuleFile(const QString& path)
{
    // Failed through the promise, so that callers see the error's own text (the pool
    // wraps what its task throws).
    return QtConcurrent::run([path](QPromise<QByteArray>& promise) {
        const auto fail = [&promise](const QString& text) { promise.setException(std::make_exception_ptr(std::runtime_error(text.toStdString()))); };
        QFile file(path);
        // A missing file has size 0 here and so passes on to the open below, which reports it by
        // name.
        if (QFileInfo(path).size() > kMaxRuleFileBytes)
            return fail(ruleFileTooLargeText());
        if (!file.open(QIODevice::ReadOnly))
            return fail(tr2(QStringLiteral("Cannot read %1"), QStringLiteral("无法读取%1")).arg(QFileInfo(path).fileName()));
        // The size can change between the check and the read.
        QByteArray content = file.read(kMaxRuleFileBytes + 1);
        // The read asks for one byte more than allowed: exactly 67,108,864 bytes pass, while one
        // more shows that the file is over the limit without loading the rest.
        if (content.size() > kMaxRuleFileBytes)
            return fail(ruleFileTooLargeText());
        promise.addResult(std::move(content));
    });
}

// The returned function holds the client by reference, so the client must outlive it.
ParseRuleFile coreRuleFileParser(core_control::CoreClient& client)
{
    return [&client](const QByteArray& content) {
        return withFailureReplaced<core_control::GrpcError>(client.parseClashRuleFile(content), [](const core_control::GrpcError& error) {
            // Only this status gets the size text; for other codes the null pointer offers no
            // replacement.
            return error.code() == grpc::StatusCode::RESOURCE_EXHAUSTED
                       ? std::make_exception_ptr(std::runtime_error(ruleFileTooLargeText().toStdString()))
                       : std::exception_ptr();
        });
    };
}

std::optional<QString> malformedRuleEntry(const zuel::api::ParseClashRuleFileResponse& response)
{
    const auto malformed = [](const QString& what) {
        return tr2(QStringLiteral("The file gave a malformed entry: %1"), QStringLiteral("文件中有无效条目：%1")).arg(what);
    };
    // A protobuf enum field can carry a number the schema does not define, so the type is checked
    // explicitly.
    for (const zuel::common::geo::Domain& domain : response.domains())
        if (!zuel::common::geo::DomainType_IsValid(domain.type()))
            return malformed(QString::fromStdString(domain.value()));
    for (const zuel::common::geo::CIDR& cidr : response.cidrs()) {
        const std::size_t length = cidr.ip().size();
        // The prefix may reach 32 for 4 bytes and 128 for 16. The bytes 0a000000 with prefix 33
        // fail and are shown as "0a000000/33"; hex is used because the raw address is not text.
        if ((length != 4 && length != 16) || cidr.prefix() > length * 8)
            return malformed(QString::fromLatin1(QByteArray::fromStdString(cidr.ip()).toHex()) + u'/' + QString::number(cidr.prefix()));
    }
    for (const zuel::AppId& app : response.appids())
        if (!zuel::AppIdType_IsValid(app.type()))
            return malformed(QString::fromStdString(app.value()));
    return std::nullopt;
}

}  // namespace kaliro::routing
