/*
 * Writes JSON text straight to a stream, keeping no tree of the values. Each value, and each key,
 * first goes through BeforeValue, which picks the separator from two pieces of shared state:
 * m_bAfterKey and the innermost entry of m_Levels. Open and Close push and pop those entries, and
 * NewLine takes the indentation from their number. The caller has to pair each Begin with its End
 * and give a Key before each object member, as the order of the calls is not checked. Quote stands
 * apart from this state and turns any bytes into a valid string literal.
 */
#include "cli/Json.h"

#include <charconv>
#include <cmath>

namespace otdr::cli {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (c < 0x80)
        return 1;
    // C0 and C1 could begin nothing but overlong forms of ASCII, so the two-byte range starts at
    // C2.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
        // The smallest code point that needs this length. E0 80 80 decodes to 0, falls below 0x800
        // and is refused at the end as overlong.
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to s[i + n - 1]; a sequence cut off by the end of
    // the text counts as invalid.
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The lead byte alone lets through F4 90 80 80 (0x110000) and the surrogate ED A0 80 (0xD800);
    // both are stopped here.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

JsonWriter::JsonWriter(std::ostream& out, bool pretty)
    : m_Out(out)
    , m_bPretty(pretty)
{}

std::string JsonWriter::Quote(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // Plain printable ASCII goes over as it is, a run at a time (keys and most texts).
        std::size_t run = i;
        while (run < text.size()) {
            const auto r = static_cast<unsigned char>(text[run]);
            if (r < 0x20 || r >= 0x80 || r == '"' || r == '\\')
                break;
            ++run;
        }
        if (run > i) {
            out.append(text.substr(i, run - i));
            i = run;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = Utf8SequenceLength(text, i);
        if (n == 0) {
            // Moving on by a single byte lets valid text right after a bad byte be picked up
            // again. A sequence of two bytes cut short therefore gives two replacement characters.
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                static constexpr char Hex[] = "0123456789abcdef";
                out += "\\u00";
                out += Hex[c >> 4];
                out += Hex[c & 0x0F];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

void JsonWriter::NewLine()
{
    if (!m_bPretty)
        return;
    // The depth is read at the moment of the call, so Close pops its level first to line the
    // bracket up with the opening line.
    m_Out << '\n' << std::string(2 * m_Levels.size(), ' ');
}

void JsonWriter::BeforeValue()
{
    // A value after its key needs no separator, as Key has already written it. For {"a":1,"b":2},
    // Key("a") finds the level empty and writes no comma, the 1 just clears the flag, and Key("b")
    // writes the comma.
    if (m_bAfterKey) {
        m_bAfterKey = false;
        return;
    }
    if (m_Levels.empty())
        return;
    Level& level = m_Levels.back();
    if (!level.m_bEmpty)
        m_Out << ',';
    level.m_bEmpty = false;
    NewLine();
}

JsonWriter& JsonWriter::Key(std::string_view key)
{
    BeforeValue();
    m_Out << Quote(key) << (m_bPretty ? ": " : ":");
    m_bAfterKey = true;
    return *this;
}

JsonWriter& JsonWriter::BeginObject()
{
    Open('{', true);
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    Close('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    Open('[', false);
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    Close(']');
    return *this;
}

void JsonWriter::Open(char bracket, bool object)
{
    // Has to run before the push: the comma belongs to the enclosing level, not to the new one.
    BeforeValue();
    m_Out << bracket;
    m_Levels.push_back({object, true});
}

void JsonWriter::Close(char bracket)
{
    // Read before the pop discards it. An empty object or array stays {} or [] even in the pretty
    // layout.
    const bool empty = m_Levels.empty() || m_Levels.back().m_bEmpty;
    if (!m_Levels.empty())
        m_Levels.pop_back();
    if (!empty)
        NewLine();
    m_Out << bracket;
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    BeforeValue();
    m_Out << Quote(text);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_Out << (value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    m_Out << "null";
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    BeforeValue();
    if (!std::isfinite(value)) {
        m_Out << "null";
        return *this;
    }
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so 32 are enough.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    m_Out << std::string_view(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
    return *this;
}

JsonWriter& JsonWriter::Number(float value)
{
    BeforeValue();
    if (!std::isfinite(value)) {
        m_Out << "null";
        return *this;
    }
    char buf[32];
    // Converted as a float on purpose: widened to double, 0.1f would come out as
    // 0.10000000149011612.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    m_Out << std::string_view(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
    return *this;
}

JsonWriter& JsonWriter::FixedArray(std::string_view key, std::span<const double> values, int decimals)
{
    Key(key);
    // Clears the flag set by Key. The brackets are written by hand instead of through Open, so no
    // level is pushed and no line breaks appear; with three decimals, 1.23456 and a NaN give
    // [1.235,null].
    BeforeValue();
    std::string text;
    text.reserve(values.size() * 12 + 2);
    text += '[';
    char buf[64];
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ',';
        if (!std::isfinite(values[i])) {
            text += "null";
            continue;
        }
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, values[i], std::chars_format::fixed, decimals);
        text.append(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
    }
    text += ']';
    m_Out << text;
    return *this;
}

void JsonWriter::Finish()
{
    m_Out << '\n';
}

}  // namespace otdr::cli
