#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace otdr {

/// The code page of the 8-bit texts of one file. Real trace files carry UTF-8, Windows-1252,
/// Windows-1251 and GBK texts without saying which, so the code page is found per file from
/// all its texts together. Inside the program every text is UTF-8.
class TextCodec
{
public:
    /// A codec for texts that are plain ASCII or UTF-8.
    TextCodec();

    /// The codec for a file whose raw texts are given: UTF-8 when every text is valid UTF-8,
    /// otherwise the code page the detector finds most likely (Windows-1252 when it finds none).
    static TextCodec ForTexts(const std::vector<std::string_view>& rawTexts);

    /// A codec for a named code page ("UTF-8", "WINDOWS-1252", "WINDOWS-1251", "GBK", ...);
    /// an unknown name gives UTF-8.
    static TextCodec Named(std::string_view name);

    /// The code page's name as iconv knows it.
    const std::string& Name() const { return m_strName; }

    bool IsUtf8() const { return m_strName == "UTF-8"; }

    /// File bytes to UTF-8. Bytes the code page leaves undefined keep their value as a code
    /// point, so that Encode gives them back unchanged.
    std::string Decode(std::string_view raw) const;

    /// UTF-8 to file bytes: in the file's code page when every character fits, else UTF-8.
    /// Decode followed by Encode gives back the original bytes.
    std::string Encode(std::string_view utf8) const;

    /// Whether bytes are well-formed UTF-8.
    static bool IsValidUtf8(std::string_view bytes);

private:
    explicit TextCodec(std::string name);

    std::string m_strName;
    bool m_bSingleByte = false;
    // For single-byte code pages: the code point of each byte.
    std::array<char32_t, 256> m_ByteToCodePoint{};
};

}  // namespace otdr
