/*
 * Looks up custom values by type code, compares channel values and turns them into readable text.
 * Lists and maps hold further channel values, so both comparing and describing recurse through
 * them. Custom values sit behind shared pointers that may be null, and each function here handles
 * that case.
 */
#include "platform/embedding/channel_value.h"

#include <sstream>

namespace kaliro::embedding {

const CustomChannelValue* ChannelValue::custom(std::uint8_t typeCode) const
{
    const auto* custom = std::get_if<std::shared_ptr<const CustomChannelValue>>(&m_storage);
    if (!custom || !*custom || (*custom)->typeCode() != typeCode)
        return nullptr;
    return custom->get();
}

bool operator==(const ChannelValue& a, const ChannelValue& b)
{
    using Custom = std::shared_ptr<const CustomChannelValue>;
    const auto* customA = std::get_if<Custom>(&a.m_storage);
    const auto* customB = std::get_if<Custom>(&b.m_storage);
    if (customA || customB) {
        // A custom value never equals a standard one.
        if (!customA || !customB)
            return false;
        // With a null pointer on either side, the two are equal only if both are null.
        if (!*customA || !*customB)
            return *customA == *customB;
        // The type codes are compared first because equals() expects another value of the same
        // code.
        return (*customA)->typeCode() == (*customB)->typeCode() && (*customA)->equals(**customB);
    }
    // The variant compares the held type before the value, so a 32-bit 1 differs from a 64-bit 1.
    // Elements of lists and maps come back through this operator, and map pairs must match in
    // order too.
    return a.m_storage == b.m_storage;
}

namespace {

template <typename Element>
void describeElements(std::ostream& out, const std::vector<Element>& elements)
{
    out << '{';
    // The unary plus turns bytes into integers, so that 65 is printed as 65 and not as the letter
    // A.
    for (size_t i = 0; i < elements.size(); ++i)
        out << (i ? ", " : "") << +elements[i];
    out << '}';
}

void describeInto(std::ostream& out, const ChannelValue& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out << "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out << (v ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                // The suffix keeps the two integer widths apart, as they compare unequal: a list
                // of 7, "x" and null reads [7i32, "x", null].
                out << v << "i32";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out << v << "i64";
            } else if constexpr (std::is_same_v<T, double>) {
                out << v << 'd';
            } else if constexpr (std::is_same_v<T, std::string>) {
                out << '"' << v << '"';
            } else if constexpr (std::is_same_v<T, ChannelList>) {
                out << '[';
                for (size_t i = 0; i < v.size(); ++i) {
                    out << (i ? ", " : "");
                    describeInto(out, v[i]);
                }
                out << ']';
            } else if constexpr (std::is_same_v<T, ChannelMap>) {
                out << '{';
                for (size_t i = 0; i < v.size(); ++i) {
                    out << (i ? ", " : "");
                    describeInto(out, v[i].first);
                    out << ": ";
                    describeInto(out, v[i].second);
                }
                out << '}';
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const CustomChannelValue>>) {
                out << "custom(" << (v ? +v->typeCode() : 0) << ')';
            } else {
                // What remains are the typed arrays of bytes, integers and floating-point numbers,
                // printed in braces without a type suffix.
                describeElements(out, v);
            }
        },
        value.storage());
}

}  // namespace

std::string describe(const ChannelValue& value)
{
    // The stream's default precision is six significant digits, so two unequal doubles can give
    // the same text.
    std::ostringstream out;
    describeInto(out, value);
    return out.str();
}

}  // namespace kaliro::embedding
