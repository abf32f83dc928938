/*
 * Covers the conversion between the bytes of a file's texts and UTF-8. A codec is obtained in one
 * of three ways: guessed from sample texts with ForTexts, chosen by name with Named, or
 * default-constructed for UTF-8. Decode then turns file bytes into UTF-8 and Encode turns them
 * back. The tests stress that bytes survive the round trip and that odd input yields readable text
 * instead of an error.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace otdr {
namespace {

// "Оператор Иванов, кабель магистральный номер двенадцать" in Windows-1251.
const std::string Cp1251Text = "\xCE\xEF\xE5\xF0\xE0\xF2\xEE\xF0 \xC8\xE2\xE0\xED\xEE\xE2, \xEA\xE0\xE1\xE5\xEB\xFC "
                               "\xEC\xE0\xE3\xE8\xF1\xF2\xF0\xE0\xEB\xFC\xED\xFB\xE9 \xED\xEE\xEC\xE5\xF0 "
                               "\xE4\xE2\xE5\xED\xE0\xE4\xF6\xE0\xF2\xFC";
const std::string Cp1251AsUtf8 = "Оператор Иванов, кабель магистральный номер двенадцать";

TEST(TextCodec, AsciiAndUtf8TextsStayAsTheyAre)
{
    // Pure ASCII reads the same in UTF-8 and the single-byte code pages, so it gives no reason to
    // leave UTF-8. An empty text does not change that.
    const TextCodec ascii = TextCodec::ForTexts({"MIRDAX", "V3.12", ""});
    EXPECT_TRUE(ascii.IsUtf8());
    EXPECT_EQ(ascii.Decode("Cable 12/A"), "Cable 12/A");
    EXPECT_EQ(ascii.Encode("Cable 12/A"), "Cable 12/A");

    const TextCodec utf8 = TextCodec::ForTexts({"Fibre", "Müller – Straße"});
    EXPECT_TRUE(utf8.IsUtf8());
    EXPECT_EQ(utf8.Decode("Müller"), "Müller");
}

TEST(TextCodec, FindsWindows1251FromTheFilesTexts)
{
    // The first text is ASCII and says nothing about the code page; the decision has to come from
    // the second.
    const TextCodec codec = TextCodec::ForTexts({"SvPribor", Cp1251Text});
    EXPECT_EQ(codec.Name(), "WINDOWS-1251");
    EXPECT_EQ(codec.Decode(Cp1251Text), Cp1251AsUtf8);
    EXPECT_EQ(codec.Encode(Cp1251AsUtf8), Cp1251Text);
}

TEST(TextCodec, FindsWindows1251InCapitalsToo)
{
    // An operator's name as one maker writes it: "АНДРЮКОВ А.В.".
    const std::string name = "\xC0\xCD\xC4\xD0\xDE\xCA\xCE\xC2 \xC0.\xC2.";
    const TextCodec codec = TextCodec::ForTexts({"SvPribor", name, "", " "});
    EXPECT_EQ(codec.Name(), "WINDOWS-1251");
    EXPECT_EQ(codec.Decode(name), "АНДРЮКОВ А.В.");
    // Western text in capitals stays Western.
    const std::string western = "M\xDC"
                                "LLER STRA\xDF"
                                "E 12, K\xD6"
                                "LN";
    const TextCodec latin = TextCodec::ForTexts({"OPERATOR", western});
    EXPECT_EQ(latin.Decode(western), "MÜLLER STRAßE 12, KÖLN");
}

TEST(TextCodec, SingleByteRoundTripKeepsEveryByte)
{
    std::string all;
    // Zero is left out. The counter is an int because a char type of eight bits could not reach
    // 256 and end the loop.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    for (const char* name : {"WINDOWS-1252", "WINDOWS-1251", "ISO-8859-1"}) {
        const TextCodec codec = TextCodec::Named(name);
        // Named falls back to UTF-8 for an unknown name, so this makes sure that the wanted code
        // page is really the one under test.
        ASSERT_EQ(codec.Name(), name);
        const std::string decoded = codec.Decode(all);
        // Windows-1252 and Windows-1251 leave some byte values unassigned, such as 0x81 and 0x98
        // respectively. These too must decode to valid UTF-8 and come back unchanged.
        EXPECT_TRUE(TextCodec::IsValidUtf8(decoded)) << name;
        EXPECT_EQ(codec.Encode(decoded), all) << name;
    }
    // 0x80 is the euro sign in Windows-1252.
    EXPECT_EQ(TextCodec::Named("windows-1252").Decode("\x80"), "€");
}

TEST(TextCodec, GbkTextsDecodeAndEncode)
{
    const TextCodec codec = TextCodec::Named("GBK");
    const std::string gbk = "\xD6\xD0\xCE\xC4 OTDR";  // "中文 OTDR"
    EXPECT_EQ(codec.Decode(gbk), "中文 OTDR");
    EXPECT_EQ(codec.Encode("中文 OTDR"), gbk);
}

TEST(TextCodec, TextThatDoesNotFitTheCodePageIsWrittenAsUtf8)
{
    const TextCodec codec = TextCodec::Named("WINDOWS-1251");
    // Windows-1251 has no Chinese characters, so the whole text is returned as UTF-8, with nothing
    // replaced by question marks.
    EXPECT_EQ(codec.Encode("光纤 Fibre"), "光纤 Fibre");
    EXPECT_EQ(codec.Encode("Fibre"), "Fibre");
}

TEST(TextCodec, UnknownCodePageFallsBackToUtf8)
{
    EXPECT_TRUE(TextCodec::Named("NO-SUCH-CODE-PAGE").IsUtf8());
}

TEST(TextCodec, Utf8Validation)
{
    EXPECT_TRUE(TextCodec::IsValidUtf8(""));
    EXPECT_TRUE(TextCodec::IsValidUtf8("abc"));
    EXPECT_TRUE(TextCodec::IsValidUtf8("\xE4\xB8\xAD"));       // 中
    EXPECT_TRUE(TextCodec::IsValidUtf8("\xF0\x9F\x98\x80"));   // an emoji
    EXPECT_FALSE(TextCodec::IsValidUtf8("\xE4\xB8"));          // cut short
    // These two bytes would spell "/" (0x2F), which fits in one byte; UTF-8 allows only the
    // shortest form.
    EXPECT_FALSE(TextCodec::IsValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(TextCodec::IsValidUtf8("\xED\xA0\x80"));      // a surrogate
    EXPECT_FALSE(TextCodec::IsValidUtf8("\xCE\xEF\xE5"));      // Windows-1251
    EXPECT_FALSE(TextCodec::IsValidUtf8("\xF5\x80\x80\x80"));  // beyond U+10FFFF
}

TEST(TextCodec, Utf8CodecKeepsInvalidBytesReadable)
{
    const TextCodec codec;
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // escape. 0xFF cannot occur in UTF-8, so it is decoded as U+00FF, the bytes C3 BF.
    const std::string decoded = codec.Decode("A\xFF"
                                             "B");
    EXPECT_TRUE(TextCodec::IsValidUtf8(decoded));
    EXPECT_EQ(decoded,
              "A\xC3\xBF"
              "B");
}

}  // namespace
}  // namespace otdr
