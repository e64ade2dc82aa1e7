#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace kaliro::embedding {

// Raised for bytes that are not a well-formed message, and for values that cannot be
// written. Decoding never reads past the end of its input.
class ChannelCodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends little-endian values; alignment is counted from the start of the message.
class ByteWriter {
public:
    void putByte(std::uint8_t byte) { m_bytes.push_back(byte); }
    void putBytes(const std::uint8_t* data, std::size_t size);
    void putUint16(std::uint16_t value) { putLittleEndian(value, 2); }
    void putUint32(std::uint32_t value) { putLittleEndian(value, 4); }
    void putInt32(std::int32_t value) { putLittleEndian(static_cast<std::uint32_t>(value), 4); }
    void putInt64(std::int64_t value) { putLittleEndian(static_cast<std::uint64_t>(value), 8); }
    void putFloat32(float value);
    void putFloat64(double value);
    // Pads with zero bytes up to the next multiple of `alignment`.
    void alignTo(std::size_t alignment);

    std::size_t size() const { return m_bytes.size(); }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    void putLittleEndian(std::uint64_t value, int byteCount);

    std::vector<std::uint8_t> m_bytes;
};

// Reads little-endian values from outside input. Every read checks the bytes that
// remain first; sizes are checked against them before anything is allocated.
class ByteReader {
public:
    // Deepest nesting of lists, maps and custom values a message may have.
    static constexpr int kMaxNesting = 64;

    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint8_t readByte();
    void readBytes(std::uint8_t* out, std::size_t size);
    std::uint16_t readUint16() { return static_cast<std::uint16_t>(readLittleEndian(2)); }
    std::uint32_t readUint32() { return static_cast<std::uint32_t>(readLittleEndian(4)); }
    std::int32_t readInt32() { return static_cast<std::int32_t>(readLittleEndian(4)); }
    std::int64_t readInt64() { return static_cast<std::int64_t>(readLittleEndian(8)); }
    float readFloat32();
    double readFloat64();
    // Skips the padding up to the next multiple of `alignment`.
    void alignTo(std::size_t alignment);
    // Fails unless `count` elements of `elementSize` bytes remain.
    void requireElements(std::size_t count, std::size_t elementSize) const;

    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_bytes.size() - m_position; }
    bool atEnd() const { return m_position == m_bytes.size(); }

    // Holds one level of nesting while a value is read; fails beyond kMaxNesting.
    class NestingScope {
    public:
        explicit NestingScope(ByteReader& reader);
        ~NestingScope() { --m_reader.m_depth; }
        NestingScope(const NestingScope&) = delete;
        NestingScope& operator=(const NestingScope&) = delete;

    private:
        ByteReader& m_reader;
    };

private:
    std::uint64_t readLittleEndian(int byteCount);

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    int m_depth = 0;
};

}  // namespace kaliro::embedding
