// File kinds by extension, whatever case the name was written in.

#include "platform/FileNames.h"

#include <gtest/gtest.h>

namespace otdr::test {
namespace {

TEST(EndsWithIgnoringCase, ComparesTheTailWithoutCase)
{
    struct Row
    {
        const char* name;
        const char* suffix;
        bool expected;
    };

    const Row rows[] = {
        {"route-1550.sor", ".sor", true},
        {"ROUTE.SOR", ".sor", true},
        {"trace.Otdr", ".otdr", true},
        {"trace.sorx", ".sor", false},
        {"sor", ".sor", false},  // shorter than the suffix
        {".sor", ".sor", true},
        {"results", ".sor", false},
        {"file.sor", "SOR", true},
        {"", "", true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(EndsWithIgnoringCase(r.name, r.suffix), r.expected) << r.name << " / " << r.suffix;
}

}  // namespace
}  // namespace otdr::test
