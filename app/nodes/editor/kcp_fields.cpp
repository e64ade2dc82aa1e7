/*
 * Holds six KCP numbers as editable text and turns them back into a message. The constructor reads
 * them through a table of getters, validate() checks the text, and buildConfig() writes the
 * numbers through a table of setters into a copy of the stored message. One index ties getters,
 * setters, labels and values together, so the four lists must keep the same order.
 */
#include "app/nodes/editor/kcp_fields.h"

#include "app/core_messages/field_range.h"
#include "app/nodes/editor/integer_text.h"

namespace kaliro::nodes::editor {

namespace {

using zuel::transport::protocols::kcp::KcpConfig;

using Setter = void (KcpConfig::*)(std::uint32_t);
using Getter = std::uint32_t (KcpConfig::*)() const;

constexpr std::array<Getter, 6> kGetters{&KcpConfig::mtu, &KcpConfig::tti, &KcpConfig::uplinkcapacity,
                                         &KcpConfig::downlinkcapacity, &KcpConfig::readbuffer, &KcpConfig::writebuffer};
constexpr std::array<Setter, 6> kSetters{&KcpConfig::set_mtu, &KcpConfig::set_tti, &KcpConfig::set_uplinkcapacity,
                                         &KcpConfig::set_downlinkcapacity, &KcpConfig::set_readbuffer,
                                         &KcpConfig::set_writebuffer};

}  // namespace

const std::array<QString, 6>& KcpFields::labels()
{
    static const std::array<QString, 6> labels{QStringLiteral("MTU"), QStringLiteral("TTI"),
                                               QStringLiteral("Uplink Capacity"), QStringLiteral("Downlink Capacity"),
                                               QStringLiteral("Read Buffer Size"), QStringLiteral("Write Buffer Size")};
    return labels;
}

KcpFields::KcpFields(const KcpConfig& stored) : m_stored(stored)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t value = (stored.*kGetters[i])();
        // Zero stands for unset and is shown as empty text; buildConfig() turns empty text back
        // into 0, so a stored 0 survives the round trip.
        values[i] = value == 0 ? QString() : QString::number(value);
    }
}

FieldErrors KcpFields::validate()
{
    FieldErrors errors;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Checks the syntax and not the range: 4294967296, one above the uint32 maximum, is
        // reported by the exception in buildConfig() and not here.
        if (!values[i].isEmpty() && !parseIntegerLiteral(values[i]))
            errors.insert(labels()[i], QStringLiteral("Not an integer"));
    }
    return errors;
}

KcpConfig KcpFields::buildConfig() const
{
    KcpConfig config = m_stored;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::int64_t value = values[i].isEmpty() ? 0 : parseIntegerLiteral(values[i]).value_or(0);
        (config.*kSetters[i])(core_messages::checkedUint32(value, "KcpConfig"));
    }
    return config;
}

}  // namespace kaliro::nodes::editor
