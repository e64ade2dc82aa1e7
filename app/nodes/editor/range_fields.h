#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/transport/protocols/splithttp.pb.h"

namespace kaliro::nodes::editor {

// "From" and "To" of an integer range owned by the enclosing form, written back
// by validate() when they pass.
class RangeFields {
public:
    explicit RangeFields(zuel::transport::protocols::splithttp::RangeConfig& range)
        : from(QString::number(range.from())), to(QString::number(range.to())), m_range(range)
    {
    }
    RangeFields(const RangeFields&) = delete;
    RangeFields& operator=(const RangeFields&) = delete;

    QString from;
    QString to;

    // Keys "From" and "To". A value beyond the int32 range throws std::out_of_range.
    FieldErrors validate();

private:
    zuel::transport::protocols::splithttp::RangeConfig& m_range;
};

}  // namespace kaliro::nodes::editor
