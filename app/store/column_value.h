#pragma once

#include <optional>
#include <utility>

namespace kaliro::store {

// One column of a companion: absent (the column is not written), or present with a
// value. For a nullable column the value is a std::optional, so "present with null"
// (writes NULL) and "absent" (writes nothing) stay apart.
template <typename T>
class ColumnValue {
public:
    ColumnValue() = default;
    // Implicit, so that a companion reads `c.name = "x";`, `c.remark = std::nullopt;`.
    // Braced, so that narrowing (a double into an integer, a pointer into a flag) does
    // not compile.
    template <typename U>
        requires requires(U&& u) { T{std::forward<U>(u)}; }
    ColumnValue(U&& value) : m_value(T{std::forward<U>(value)})
    {
    }

    static ColumnValue absent() { return {}; }

    bool present() const { return m_value.has_value(); }
    const T& value() const { return *m_value; }

    bool operator==(const ColumnValue&) const = default;

private:
    std::optional<T> m_value;
};

}  // namespace kaliro::store
