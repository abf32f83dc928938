#include "cli/Json.h"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace otdr::cli {
namespace {

TEST(JsonWriter, NestsObjectsAndArraysInOrder)
{
    std::ostringstream out;
    JsonWriter json(out);
    json.BeginObject();
    json.Member("b_first", 1).Member("a_second", std::string("x"));
    json.Key("list").BeginArray().Number(-3).Number(2.5).Bool(true).Null().BeginObject().EndObject().EndArray();
    json.NumberArray("empty", std::vector<int>{});
    json.EndObject();
    EXPECT_EQ(out.str(), R"({"b_first":1,"a_second":"x","list":[-3,2.5,true,null,{}],"empty":[]})");
}

TEST(JsonWriter, PrettyOutputParsesToTheSameValue)
{
    std::ostringstream compact;
    std::ostringstream pretty;
    for (auto* stream : {&compact, &pretty}) {
        JsonWriter json(*stream, stream == &pretty);
        json.BeginObject().Member("n", 1).Key("a").BeginArray().Number(1).Number(2).EndArray().EndObject();
        json.Finish();
    }
    EXPECT_NE(pretty.str(), compact.str());
    EXPECT_EQ(nlohmann::json::parse(pretty.str()), nlohmann::json::parse(compact.str()));
}

TEST(JsonWriter, TextsAreEscapedAndAlwaysValidUtf8)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "\"plain\""},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"line\nbreak\ttab\r", R"("line\nbreak\ttab\r")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"Иванов 光纤", "\"Иванов 光纤\""},
        {"bad \xC0\xCD byte", "\"bad \xEF\xBF\xBD\xEF\xBF\xBD byte\""},
        {"cut \xE5\x85", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(JsonWriter::Quote(text), quoted);
}

TEST(JsonWriter, NumbersKeepTheirValue)
{
    std::ostringstream out;
    JsonWriter json(out);
    json.BeginArray()
        .Number(0.1f)
        .Number(-65.535f)
        .Number(1.4675)
        .Number(std::nan(""))
        .Number(INFINITY)
        .Number(std::uint32_t{4294967295u})
        .Number(std::int16_t{-32768})
        .EndArray();
    EXPECT_EQ(out.str(), "[0.1,-65.535,1.4675,null,null,4294967295,-32768]");
}

TEST(JsonWriter, FixedArraysKeepTheirDecimalsOnOneLineInEitherLayout)
{
    const std::vector<double> values = {0.0, -0.0012345, 12.3456789, std::nan("")};
    for (const bool pretty : {false, true}) {
        std::ostringstream out;
        JsonWriter json(out, pretty);
        json.BeginObject().FixedArray("v", values, 3).Member("n", 1).EndObject();
        json.Finish();
        EXPECT_NE(out.str().find("[0.000,-0.001,12.346,null]"), std::string::npos) << out.str();
        const auto parsed = nlohmann::json::parse(out.str());
        EXPECT_EQ(parsed["n"], 1);
        EXPECT_EQ(parsed["v"].size(), 4u);
    }
}

}  // namespace
}  // namespace otdr::cli
