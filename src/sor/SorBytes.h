#pragma once

#include "store/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace otdr {

/// A cursor over the bytes of one SOR file. Every read is bounded by the end of the file:
/// a field that does not fit keeps its previous value and the cursor stops at the end.
class SorByteReader
{
public:
    explicit SorByteReader(std::span<const std::uint8_t> bytes)
        : m_Bytes(bytes)
    {}

    /// Moves to a file offset; an offset past the end leaves the cursor at the end.
    void Seek(std::uint64_t offset) { m_nPos = offset < m_Bytes.size() ? static_cast<std::size_t>(offset) : End(); }

    std::size_t Position() const { return m_nPos; }

    std::size_t Remaining() const { return m_Bytes.size() - m_nPos; }

    std::size_t Size() const { return m_Bytes.size(); }

    /// Reads one little-endian integer. False, with value unchanged, past the end of the file.
    template <typename T> bool Read(T& value)
    {
        static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
        if (Remaining() < sizeof(T)) {
            m_nPos = End();
            return false;
        }
        const std::uint8_t* p = m_Bytes.data() + m_nPos;
        if constexpr (sizeof(T) == 1)
            value = static_cast<T>(p[0]);
        else if constexpr (sizeof(T) == 2)
            value = static_cast<T>(GetLe16(p));
        else
            value = static_cast<T>(GetLe32(p));
        m_nPos += sizeof(T);
        return true;
    }

    /// Copies n bytes. False, with dst unchanged, when fewer remain.
    bool ReadBytes(std::uint8_t* dst, std::size_t n)
    {
        if (Remaining() < n) {
            m_nPos = End();
            return false;
        }
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = m_Bytes[m_nPos + i];
        m_nPos += n;
        return true;
    }

    /// The next n bytes without copying them (fewer at the end of the file), and skips them.
    std::span<const std::uint8_t> Take(std::size_t n)
    {
        const std::size_t k = n < Remaining() ? n : Remaining();
        const auto part = m_Bytes.subspan(m_nPos, k);
        m_nPos += k;
        return part;
    }

    /// Reads bytes up to and including a zero byte (or the end of the file). The first
    /// maxKeep bytes before the zero are returned; the rest of a longer text is skipped.
    std::string ReadZeroEnded(std::size_t maxKeep)
    {
        std::string text;
        while (m_nPos < m_Bytes.size()) {
            const std::uint8_t b = m_Bytes[m_nPos++];
            if (b == 0)
                break;
            if (text.size() < maxKeep)
                text += static_cast<char>(b);
        }
        return text;
    }

private:
    std::size_t End() const { return m_Bytes.size(); }

    std::span<const std::uint8_t> m_Bytes;
    std::size_t m_nPos = 0;
};

/// Collects the bytes of a SOR file being written, little-endian.
class SorByteBuilder
{
public:
    template <typename T> void Write(T value)
    {
        static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
        const auto u = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            m_Bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }

    void WriteBytes(std::span<const std::uint8_t> bytes) { m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end()); }

    void WriteBytes(std::string_view bytes)
    {
        for (char c : bytes)
            m_Bytes.push_back(static_cast<std::uint8_t>(c));
    }

    std::size_t Size() const { return m_Bytes.size(); }

    std::vector<std::uint8_t>& Bytes() { return m_Bytes; }

    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
};

}  // namespace otdr
