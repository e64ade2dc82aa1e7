#pragma once

#include <QList>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace kaliro::logs {

template <typename T, std::size_t Capacity>
class RingBuffer;

// Walks a RingBuffer from the oldest element to the newest: moveNext() first, then
// current() while it returns true.
template <typename T, std::size_t Capacity>
class RingBufferIterator {
public:
    explicit RingBufferIterator(const RingBuffer<T, Capacity>& buffer) : m_buffer(&buffer) {}

    bool moveNext()
    {
        if (m_position + 1 >= m_buffer->length())
            return false;
        ++m_position;
        return true;
    }
    const T& current() const { return *m_buffer->slot(m_position); }

private:
    const RingBuffer<T, Capacity>* m_buffer;
    int m_position = -1;
};

// The newest `Capacity` elements (1000 for the connection log): a new element past the
// capacity overwrites the oldest in constant time. Logical index 0 is the oldest.
template <typename T, std::size_t Capacity = 1000>
class RingBuffer {
public:
    static constexpr int capacity = static_cast<int>(Capacity);

    RingBuffer() = default;

    // The list's elements in order, oldest first; of a longer list the newest are kept.
    static RingBuffer fromItems(const QList<T>& items)
    {
        RingBuffer buffer;
        for (const T& item : items)
            buffer.add(item);
        return buffer;
    }

    int length() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // None when `index` is outside 0..length() - 1.
    std::optional<T> at(int index) const
    {
        if (index < 0 || index >= m_count)
            return std::nullopt;
        return *slot(index);
    }
    // Does nothing when `index` is outside 0..length() - 1.
    void set(int index, T value)
    {
        if (index < 0 || index >= m_count)
            return;
        m_slots[physical(index)] = std::move(value);
    }
    // The newest element; none when empty.
    std::optional<T> last() const { return at(m_count - 1); }

    void add(T value)
    {
        if (m_count >= capacity) {
            m_slots[static_cast<std::size_t>(m_start)] = std::move(value);
            m_start = (m_start + 1) % capacity;
            return;
        }
        m_slots[physical(m_count)] = std::move(value);
        ++m_count;
    }

    void clear()
    {
        m_start = 0;
        m_count = 0;
        std::fill(m_slots.begin(), m_slots.end(), std::nullopt);
    }

    int lastIndexWhere(const std::function<bool(const T&)>& test) const
    {
        for (int i = m_count - 1; i >= 0; --i) {
            const std::optional<T>& held = m_slots[physical(i)];
            if (held && test(*held))
                return i;
        }
        return -1;
    }
    int lastIndexOf(const T& element) const
    {
        return lastIndexWhere([&element](const T& held) { return held == element; });
    }

    RingBufferIterator<T, Capacity> iterator() const { return RingBufferIterator<T, Capacity>(*this); }

    // For range-for: oldest first.
    class ConstIterator {
    public:
        ConstIterator(const RingBuffer* buffer, int index) : m_buffer(buffer), m_index(index) {}
        const T& operator*() const { return *m_buffer->slot(m_index); }
        ConstIterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const ConstIterator& other) const { return m_index != other.m_index; }

    private:
        const RingBuffer* m_buffer;
        int m_index;
    };
    ConstIterator begin() const { return ConstIterator(this, 0); }
    ConstIterator end() const { return ConstIterator(this, m_count); }

private:
    friend class RingBufferIterator<T, Capacity>;

    std::size_t physical(int index) const { return static_cast<std::size_t>((m_start + index) % capacity); }
    const std::optional<T>& slot(int index) const { return m_slots[physical(index)]; }

    std::vector<std::optional<T>> m_slots = std::vector<std::optional<T>>(Capacity);
    int m_start = 0;
    int m_count = 0;
};

}  // namespace kaliro::logs
