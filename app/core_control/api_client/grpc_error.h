#pragma once

#include <grpcpp/support/status.h>

#include <QString>

#include <stdexcept>

namespace kaliro::core_control {

// A failed gRPC call, with the call's status. Its text is the status message (the
// code's name when the server gave none), which callers show as it is.
class GrpcError : public std::runtime_error {
public:
    explicit GrpcError(const grpc::Status& status);
    grpc::StatusCode code() const { return m_code; }
    QString message() const { return QString::fromStdString(what()); }

private:
    grpc::StatusCode m_code;
};

}  // namespace kaliro::core_control
