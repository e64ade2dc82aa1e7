/*
 * Builds the exception for a failed gRPC call: the text is chosen once, at construction, and the
 * status code is kept beside it.
 */
#include "app/core_control/api_client/grpc_error.h"

namespace kaliro::core_control {
namespace {
std::string textOf(const grpc::Status& status)
{
    if (!status.error_message().empty())
        return status.error_message();
    // With no message, code 14 reads "gRPC status 14", so the text is not empty.
    return "gRPC status " + std::to_string(static_cast<int>(status.error_code()));
}
}  // namespace

GrpcError::GrpcError(const grpc::Status& status) : std::runtime_error(textOf(status)), m_code(status.error_code()) {}

}  // namespace kaliro::core_control
