#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

namespace kaliro::servers {

class ServerCoreApi;

// The system's name resolution, behind an interface so that tests answer it.
class NameResolver {
public:
    virtual ~NameResolver() = default;
    // The addresses of `host` in text form, any family; empty when it has none.
    virtual QFuture<QStringList> resolve(const QString& host) = 0;
};

// The system resolver (QHostInfo).
class SystemNameResolver final : public NameResolver {
public:
    QFuture<QStringList> resolve(const QString& host) override;
};

// The two-letter country the core places `address` in: a domain name is resolved
// first (its first address, else the name itself is asked). Never fails: none when
// the core has no answer or anything fails (logged "getCountryCode error" at debug).
QFuture<std::optional<QString>> lookupCountryCode(NameResolver& resolver, ServerCoreApi& api, const QString& address);

}  // namespace kaliro::servers
