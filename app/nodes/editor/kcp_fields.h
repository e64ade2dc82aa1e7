#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/transport/protocols/kcp.pb.h"

#include <array>

namespace kaliro::nodes::editor {

// The KCP form: six numbers, each empty when unset. The built message starts from
// the stored one (congestion, header and seed are kept).
class KcpFields {
public:
    explicit KcpFields(const zuel::transport::protocols::kcp::KcpConfig& stored);

    // MTU, TTI, Uplink Capacity, Downlink Capacity, Read Buffer Size, Write Buffer Size.
    std::array<QString, 6> values;
    static const std::array<QString, 6>& labels();

    // Keys: the labels. "Not an integer" for text that is not an integer.
    FieldErrors validate();
    // A value beyond the uint32 range throws std::out_of_range.
    zuel::transport::protocols::kcp::KcpConfig buildConfig() const;

private:
    zuel::transport::protocols::kcp::KcpConfig m_stored;
};

}  // namespace kaliro::nodes::editor
