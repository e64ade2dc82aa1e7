#pragma once

#include <stdexcept>
#include <string>

namespace kaliro::frame {

// An app-wide instance's global: set once, never released; a second set is an error.
// UI thread, like the instances.
template <typename T>
class SetOnce {
public:
    explicit constexpr SetOnce(const char* name) : m_name(name) {}

    void set(T* value)
    {
        if (m_value)
            throw std::logic_error(std::string(m_name) + " is already set");
        if (!value)
            throw std::logic_error(std::string(m_name) + " cannot be set to nothing");
        m_value = value;
    }
    T* get() const { return m_value; }
    // The instance, or std::logic_error naming it when start-up has not made it yet.
    T& require() const
    {
        if (!m_value)
            throw std::logic_error(std::string(m_name) + " is not set yet");
        return *m_value;
    }

private:
    const char* m_name;
    T* m_value = nullptr;
};

}  // namespace kaliro::frame
