#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/transport/protocols/grpc.pb.h"
#include "zuel/transport/protocols/tcp.pb.h"

namespace kaliro::nodes::editor {

// The RAW (TCP) form: one switch. The built message starts from the stored one,
// so settings the form does not show (header settings) are kept.
class TcpFields {
public:
    explicit TcpFields(const zuel::transport::protocols::tcp::TcpConfig& stored)
        : acceptProxyProtocol(stored.acceptproxyprotocol()), m_stored(stored)
    {
    }
    bool acceptProxyProtocol;

    FieldErrors validate() { return {}; }
    zuel::transport::protocols::tcp::TcpConfig buildConfig() const
    {
        zuel::transport::protocols::tcp::TcpConfig config = m_stored;
        config.set_acceptproxyprotocol(acceptProxyProtocol);
        return config;
    }

private:
    zuel::transport::protocols::tcp::TcpConfig m_stored;
};

// The gRPC form: the service name; the stored message's other settings are kept.
class GrpcFields {
public:
    explicit GrpcFields(const zuel::transport::protocols::grpc::GrpcConfig& stored)
        : serviceName(QString::fromStdString(stored.servicename())), m_stored(stored)
    {
    }
    QString serviceName;

    FieldErrors validate() { return {}; }
    zuel::transport::protocols::grpc::GrpcConfig buildConfig() const
    {
        zuel::transport::protocols::grpc::GrpcConfig config = m_stored;
        config.set_servicename(serviceName.toStdString());
        return config;
    }

private:
    zuel::transport::protocols::grpc::GrpcConfig m_stored;
};

}  // namespace kaliro::nodes::editor
