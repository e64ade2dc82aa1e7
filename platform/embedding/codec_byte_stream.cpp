/*
 * Turns numbers and raw bytes into little-endian message bytes and back. The writer grows one
 * buffer, while the reader moves a position over a span it does not own; a failed length check
 * throws before that position moves. Padding depends on the offset in the message, so both sides
 * must align at the same points.
 */
#include "platform/embedding/codec_byte_stream.h"

#include <bit>
#include <cstring>

namespace kaliro::embedding {

void ByteWriter::putBytes(const std::uint8_t* data, std::size_t size)
{
    m_bytes.insert(m_bytes.end(), data, data + size);
}

void ByteWriter::putFloat32(float value)
{
    putLittleEndian(std::bit_cast<std::uint32_t>(value), 4);
}

void ByteWriter::putFloat64(double value)
{
    putLittleEndian(std::bit_cast<std::uint64_t>(value), 8);
}

void ByteWriter::alignTo(std::size_t alignment)
{
    while (m_bytes.size() % alignment != 0)
        m_bytes.push_back(0);
}

void ByteWriter::putLittleEndian(std::uint64_t value, int byteCount)
{
    // Lowest byte first, whatever the host's byte order: 0x1234 in two bytes becomes 0x34, 0x12.
    for (int i = 0; i < byteCount; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint8_t ByteReader::readByte()
{
    if (atEnd())
        throw ChannelCodecError("Message truncated");
    return m_bytes[m_position++];
}

void ByteReader::readBytes(std::uint8_t* out, std::size_t size)
{
    if (size > remaining())
        throw ChannelCodecError("Message truncated");
    if (size > 0)
        std::memcpy(out, m_bytes.data() + m_position, size);
    m_position += size;
}

float ByteReader::readFloat32()
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(readLittleEndian(4)));
}

double ByteReader::readFloat64()
{
    return std::bit_cast<double>(readLittleEndian(8));
}

void ByteReader::alignTo(std::size_t alignment)
{
    // The outer modulo turns a full step into none: with alignment 8, position 5 skips 3 bytes and
    // position 16 skips 0, not 8.
    const std::size_t padding = (alignment - m_position % alignment) % alignment;
    if (padding > remaining())
        throw ChannelCodecError("Message truncated");
    m_position += padding;
}

void ByteReader::requireElements(std::size_t count, std::size_t elementSize) const
{
    // Divides because count * elementSize could overflow. With 20 bytes left and 8-byte elements,
    // 2 pass and 3 throw.
    if (count > remaining() / elementSize)
        throw ChannelCodecError("Message truncated");
}

std::uint64_t ByteReader::readLittleEndian(int byteCount)
{
    if (static_cast<std::size_t>(byteCount) > remaining())
        throw ChannelCodecError("Message truncated");
    std::uint64_t value = 0;
    // Each byte is widened before the shift; as a promoted int it could not be shifted by 32 or
    // more.
    for (int i = 0; i < byteCount; ++i)
        value |= static_cast<std::uint64_t>(m_bytes[m_position + i]) << (8 * i);
    m_position += byteCount;
    return value;
}

ByteReader::NestingScope::NestingScope(ByteReader& reader) : m_reader(reader)
{
    // Checked before the increment, because a constructor that throws gets no destructor call to
    // undo it.
    if (m_reader.m_depth >= kMaxNesting)
        throw ChannelCodecError("Message nested too deeply");
    ++m_reader.m_depth;
}

}  // namespace kaliro::embedding
