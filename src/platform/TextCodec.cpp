#include "platform/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iconv.h>
#include <optional>
#include <uchardet/uchardet.h>

namespace otdr {

namespace {

// iconv through a handle that is always closed.
class Iconv
{
public:
    Iconv(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {}

    ~Iconv()
    {
        if (Ok())
            iconv_close(m_cd);
    }

    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; nothing when a character cannot be converted. *incomplete tells
    // whether the input ended inside a multi-byte character.
    std::optional<std::string> Convert(std::string_view in, bool* incomplete = nullptr)
    {
        if (incomplete)
            *incomplete = false;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 4 + 16, '\0');
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        while (srcLeft > 0) {
            if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
                if (errno != E2BIG) {
                    if (incomplete)
                        *incomplete = errno == EINVAL;
                    return std::nullopt;
                }
                const std::size_t used = out.size() - dstLeft;
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
            }
        }
        if (iconv(m_cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Next code point of valid UTF-8 text at i; advances i.
char32_t NextCodePoint(std::string_view s, std::size_t& i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = c;
    if (c >= 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else if (c >= 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    }
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

std::string Upper(std::string_view s)
{
    std::string out(s);
    std::transform(
        out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// The detector's name for the code page of bytes; empty when it has none.
std::string Detect(const std::string& bytes)
{
    std::string guess;
    if (uchardet_t detector = uchardet_new()) {
        if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
            uchardet_data_end(detector);
            if (const char* charset = uchardet_get_charset(detector))
                guess = Upper(charset);
        }
        uchardet_delete(detector);
    }
    return guess;
}

}  // namespace

TextCodec::TextCodec()
    : m_strName("UTF-8")
{}

TextCodec::TextCodec(std::string name)
    : m_strName(std::move(name))
{
    if (IsUtf8())
        return;
    // A single-byte code page is turned into a table once; bytes it leaves undefined map to
    // the code point of the same value so that they survive a round trip.
    Iconv probe("UTF-8", m_strName.c_str());
    if (!probe.Ok()) {
        m_strName = "UTF-8";
        return;
    }
    // A lead byte of a multi-byte code page is incomplete on its own; such code pages go
    // through iconv text by text.
    Iconv toUtf32("UTF-32LE", m_strName.c_str());
    bool singleByte = true;
    for (int b = 0; b < 256 && singleByte; ++b) {
        const char byte = static_cast<char>(b);
        bool incomplete = false;
        auto u = toUtf32.Convert(std::string_view(&byte, 1), &incomplete);
        if (u && u->size() == 4) {
            const auto* p = reinterpret_cast<const unsigned char*>(u->data());
            m_ByteToCodePoint[b] = static_cast<char32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24));
        } else if (!u && !incomplete && b >= 0x80) {
            m_ByteToCodePoint[b] = static_cast<char32_t>(b);
        } else {
            singleByte = false;
        }
    }
    m_bSingleByte = singleByte;
}

TextCodec TextCodec::Named(std::string_view name)
{
    return TextCodec(Upper(name));
}

bool TextCodec::IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int extra;
        char32_t min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= bytes.size())
            return false;
        char32_t cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

TextCodec TextCodec::ForTexts(const std::vector<std::string_view>& rawTexts)
{
    std::string all;
    bool ascii = true;
    for (std::string_view t : rawTexts) {
        if (!IsValidUtf8(t))
            ascii = false;
        all.append(t);
        all += '\n';
    }
    if (ascii)
        return TextCodec();

    std::string guess = Detect(all);
    // The detector knows Cyrillic from lower-case text, and an operator's name in capitals
    // (АНДРЮКОВ А.В.) defeats it. Capitals lie 0x20 below their small letters in Windows-1251,
    // Windows-1252 and Latin-1 alike, so a folded copy witnesses the same code page, and
    // more clearly.
    if (guess.empty() || guess == "ASCII" || guess == "UTF-8" || guess == "ISO-8859-1" || guess == "WINDOWS-1252") {
        std::string folded = all;
        for (char& c : folded) {
            const auto u = static_cast<unsigned char>(c);
            if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDF))
                c = static_cast<char>(u + 0x20);
        }
        const std::string second = Detect(folded);
        if (!second.empty() && second != "ASCII" && second != "UTF-8")
            guess = second;
    }
    // Short texts give the detector little to go on; Western Windows text is the likeliest
    // then. A guess of UTF-8 or ASCII cannot be right: the texts are not valid UTF-8.
    if (guess.empty() || guess == "ASCII" || guess == "UTF-8")
        guess = "WINDOWS-1252";
    if (guess == "ISO-8859-1")
        guess = "WINDOWS-1252";  // a superset that Windows programs write
    TextCodec codec(guess);
    if (codec.IsUtf8())
        return TextCodec("WINDOWS-1252");
    return codec;
}

std::string TextCodec::Decode(std::string_view raw) const
{
    if (IsUtf8()) {
        if (IsValidUtf8(raw))
            return std::string(raw);
        // Not UTF-8 after all: keep each byte as the code point of its value.
        std::string out;
        for (char c : raw)
            AppendUtf8(out, static_cast<unsigned char>(c));
        return out;
    }
    if (m_bSingleByte) {
        std::string out;
        out.reserve(raw.size() * 2);
        for (char c : raw)
            AppendUtf8(out, m_ByteToCodePoint[static_cast<unsigned char>(c)]);
        return out;
    }
    Iconv toUtf8("UTF-8", m_strName.c_str());
    if (auto out = toUtf8.Convert(raw))
        return *out;
    std::string out;
    for (char c : raw)
        AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string TextCodec::Encode(std::string_view utf8) const
{
    if (IsUtf8() || !IsValidUtf8(utf8))
        return std::string(utf8);
    if (m_bSingleByte) {
        std::string out;
        out.reserve(utf8.size());
        for (std::size_t i = 0; i < utf8.size();) {
            const char32_t cp = NextCodePoint(utf8, i);
            const auto* it = std::find(m_ByteToCodePoint.begin(), m_ByteToCodePoint.end(), cp);
            if (it == m_ByteToCodePoint.end())
                return std::string(utf8);
            out += static_cast<char>(it - m_ByteToCodePoint.begin());
        }
        return out;
    }
    Iconv fromUtf8(m_strName.c_str(), "UTF-8");
    if (auto out = fromUtf8.Convert(utf8))
        return *out;
    return std::string(utf8);
}

}  // namespace otdr
