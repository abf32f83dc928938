#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace otdr::cli {

/// Writes one JSON value to a stream as it is built: objects and arrays nest, keys keep the
/// order they are given in. Texts are taken as UTF-8; bytes that are not valid UTF-8 are written
/// as U+FFFD. Numbers that are not finite are written as null. Commands of velkrin-cli share it
/// and name their keys in snake_case.
class JsonWriter
{
public:
    /// pretty: one member per line, indented by two spaces; otherwise all on one line.
    explicit JsonWriter(std::ostream& out, bool pretty = false);

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    /// The key of the next member of the current object.
    JsonWriter& Key(std::string_view key);

    JsonWriter& String(std::string_view text);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    JsonWriter& Number(double value);
    JsonWriter& Number(float value);  // shortest text that reads back as the same float

    template <typename T> JsonWriter& Number(T value) requires std::is_integral_v<T>
    {
        BeforeValue();
        if constexpr (std::is_signed_v<T>)
            m_Out << static_cast<std::int64_t>(value);
        else
            m_Out << static_cast<std::uint64_t>(value);
        return *this;
    }

    /// Key and value in one call; an empty optional is null, for a value that does not apply.
    template <typename T> JsonWriter& Member(std::string_view key, const std::optional<T>& value)
    {
        if (!value)
            return Key(key).Null();
        return Member(key, *value);
    }

    template <typename T> JsonWriter& Member(std::string_view key, const T& value)
    {
        Key(key);
        if constexpr (std::is_same_v<T, bool>)
            return Bool(value);
        else if constexpr (std::is_arithmetic_v<T>)
            return Number(value);
        else
            return String(value);
    }

    /// Key and an array of numbers.
    template <typename Range> JsonWriter& NumberArray(std::string_view key, const Range& values)
    {
        Key(key);
        BeginArray();
        for (const auto& v : values)
            Number(v);
        return EndArray();
    }

    /// Key and an array of numbers with a fixed number of decimals (the precision the values
    /// carry), all on one line whatever the layout: a trace of 16384 samples is one line.
    JsonWriter& FixedArray(std::string_view key, std::span<const double> values, int decimals);

    /// Ends the value with a line break.
    void Finish();

    /// A text as a JSON string literal, quotes included.
    static std::string Quote(std::string_view text);

private:
    void Open(char bracket, bool object);
    void Close(char bracket);
    void BeforeValue();
    void NewLine();

    struct Level
    {
        bool m_bObject = false;
        bool m_bEmpty = true;
    };

    std::ostream& m_Out;
    bool m_bPretty;
    bool m_bAfterKey = false;
    std::vector<Level> m_Levels;
};

}  // namespace otdr::cli
