#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kaliro::embedding {

class ChannelValue;

// A list keeps its order; a map keeps its pairs in the order they were written, so
// that a decoded message encodes back to the same bytes (keys may be any value).
using ChannelList = std::vector<ChannelValue>;
using ChannelMap = std::vector<std::pair<ChannelValue, ChannelValue>>;

// A value of a custom type (type code 128 and above). A serializer that knows the type
// creates it when reading and writes it back; the standard serializer knows none.
class CustomChannelValue {
public:
    virtual ~CustomChannelValue() = default;
    virtual std::uint8_t typeCode() const = 0;
    // Compares with another custom value of the same type code.
    virtual bool equals(const CustomChannelValue& other) const = 0;
};

// One value of the standard message codec.
class ChannelValue {
public:
    using Storage = std::variant<std::monostate,
                                 bool,
                                 std::int32_t,
                                 std::int64_t,
                                 double,
                                 std::string,
                                 std::vector<std::uint8_t>,
                                 std::vector<std::int32_t>,
                                 std::vector<std::int64_t>,
                                 std::vector<double>,
                                 std::vector<float>,
                                 ChannelList,
                                 ChannelMap,
                                 std::shared_ptr<const CustomChannelValue>>;

    ChannelValue() = default;
    ChannelValue(std::nullptr_t) {}
    ChannelValue(bool value) : m_storage(value) {}
    ChannelValue(std::int32_t value) : m_storage(value) {}
    ChannelValue(std::int64_t value) : m_storage(value) {}
    // `long long` is the 64-bit type on some platforms and a distinct one on others.
    template <typename T,
              std::enable_if_t<std::is_same_v<T, long long> && !std::is_same_v<long long, std::int64_t>, int> = 0>
    ChannelValue(T value) : m_storage(static_cast<std::int64_t>(value))
    {
    }
    ChannelValue(double value) : m_storage(value) {}
    ChannelValue(std::string value) : m_storage(std::move(value)) {}
    ChannelValue(std::string_view value) : m_storage(std::string(value)) {}
    ChannelValue(const char* value) : m_storage(std::string(value)) {}
    ChannelValue(std::vector<std::uint8_t> value) : m_storage(std::move(value)) {}
    ChannelValue(std::vector<std::int32_t> value) : m_storage(std::move(value)) {}
    ChannelValue(std::vector<std::int64_t> value) : m_storage(std::move(value)) {}
    ChannelValue(std::vector<double> value) : m_storage(std::move(value)) {}
    ChannelValue(std::vector<float> value) : m_storage(std::move(value)) {}
    ChannelValue(ChannelList value) : m_storage(std::move(value)) {}
    ChannelValue(ChannelMap value) : m_storage(std::move(value)) {}
    template <typename T, std::enable_if_t<std::is_base_of_v<CustomChannelValue, T>, int> = 0>
    ChannelValue(std::shared_ptr<T> value) : m_storage(std::shared_ptr<const CustomChannelValue>(std::move(value)))
    {
    }

    const Storage& storage() const { return m_storage; }
    Storage& storage() { return m_storage; }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_storage); }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(m_storage);
    }
    // Throws std::bad_variant_access when the value holds another type.
    template <typename T>
    const T& as() const
    {
        return std::get<T>(m_storage);
    }
    template <typename T>
    const T* getIf() const
    {
        return std::get_if<T>(&m_storage);
    }
    // The custom value when this holds one of the given type code, else nullptr.
    const CustomChannelValue* custom(std::uint8_t typeCode) const;

    friend bool operator==(const ChannelValue& a, const ChannelValue& b);

private:
    Storage m_storage;
};

// A short readable form for test failures and logs, e.g. [7, "x", null].
std::string describe(const ChannelValue& value);

}  // namespace kaliro::embedding
