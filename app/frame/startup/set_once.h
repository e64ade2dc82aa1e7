#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace kaliro::frame {

// An app-wide instance's global: set once, never released; a second set is an error.
// The instance is handed over owned, so one refused by a second set is deleted again.
// UI thread, like the instances.
template <typename T>
class SetOnce {
public:
    explicit constexpr SetOnce(const char* name) : m_name(name) {}

    void set(std::unique_ptr<T> value)
    {
        if (!value)
            throw std::logic_error(std::string(m_name) + " cannot be set to nothing");
        refer(*value);
        value.release();
    }
    // For an instance that lives elsewhere at least as long (the host's messenger).
    void refer(T& value)
    {
        if (m_value)
            throw std::logic_error(std::string(m_name) + " is already set");
        m_value = &value;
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
