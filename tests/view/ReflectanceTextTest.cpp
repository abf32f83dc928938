#include "view/ReflectanceText.h"

#include "ViewFixture.h"
#include "sor/LoadTraceFile.h"
#include "support/Samples.h"
#include "view/EventTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace otdr::test {
namespace {

// 16384 levels of fibre falling 0.2 dB/km at 1 m per sample from 30 dB, with a reflection at
// sample 1000 whose top (from sample 1005) is shaped by the case.
struct Trace
{
    std::vector<std::uint16_t> m_Levels = std::vector<std::uint16_t>(TraceLength);

    Trace()
    {
        for (int k = 0; k < TraceLength; ++k)
            m_Levels[k] = static_cast<std::uint16_t>(30000 - k / 5);
    }

    // A top of `width` samples at `level`, each later one `fall` lower, after a rise from the fibre.
    Trace& Peak(int level, int width, int fall = 0)
    {
        for (int k = 1000; k < 1005; ++k)
            m_Levels[k] = static_cast<std::uint16_t>(m_Levels[1000] + (level - m_Levels[1000]) * (k - 1000) / 5);
        for (int k = 0; k < width; ++k)
            m_Levels[1005 + k] = static_cast<std::uint16_t>(level - fall * k);
        return *this;
    }

    // A higher peak elsewhere, so that the one at 1000 is not the trace's top.
    Trace& HigherPeakAt(int sample, int level)
    {
        m_Levels[sample] = static_cast<std::uint16_t>(level);
        return *this;
    }
};

struct Case
{
    const char* m_szName;
    Trace m_Trace;
    bool m_bReflective;
    float m_fReflectance;
    ReflectanceShown m_Shown;
    const char* m_szText;  // nullptr: shown plainly
};

TEST(ReflectanceText, JudgesTheValueByItsPeak)
{
    const std::vector<Case> cases = {
        // Flat for 8 samples at the trace's top: the receiver clipped it.
        {"clipped peak", Trace().Peak(45000, 8), true, -30.0f, ReflectanceShown::LowerBound, "> -30.000"},
        {"clipped, beyond any reflection",
         Trace().Peak(45000, 8),
         true,
         -0.66f,
         ReflectanceShown::Saturated,
         "saturated"},
        {"clipped, at the 0 dB clamp", Trace().Peak(45000, 8), true, 0.0f, ReflectanceShown::Saturated, "saturated"},
        {"clipped, non-reflective with a value",
         Trace().Peak(45000, 8),
         false,
         -23.03f,
         ReflectanceShown::LowerBound,
         "> -23.030"},
        // The same flat top, but a stronger peak elsewhere: not the receiver's limit.
        {"flat peak below the top",
         Trace().Peak(45000, 8).HigherPeakAt(9000, 47000),
         true,
         -30.0f,
         ReflectanceShown::Plain,
         nullptr},
        {"below the top, at the clamp",
         Trace().Peak(45000, 8).HigherPeakAt(9000, 47000),
         true,
         0.0f,
         ReflectanceShown::Plain,
         nullptr},
        // A rounded top at the trace's top is a strong, measured reflection.
        {"rounded top, fibre end", Trace().Peak(45000, 8, 30), true, -15.6f, ReflectanceShown::Plain, nullptr},
        {"rounded top, front beyond any reflection",
         Trace().Peak(45000, 8, 30),
         true,
         -1.36f,
         ReflectanceShown::Saturated,
         "saturated"},
        {"rounded top, clamp of a non-reflective row",
         Trace().Peak(45000, 8, 30),
         false,
         0.0f,
         ReflectanceShown::Plain,
         nullptr},
        {"three flat samples are a rounded top",
         Trace().Peak(45000, 3),
         true,
         -30.0f,
         ReflectanceShown::Plain,
         nullptr},
        {"positive value from a file", Trace().Peak(45000, 1), true, 4.01f, ReflectanceShown::Positive, "4.010 !"},
        {"positive value on a clipped peak", Trace().Peak(45000, 8), true, 0.5f, ReflectanceShown::Positive, "0.500 !"},
        {"normal value",
         Trace().Peak(40000, 1).HigherPeakAt(9000, 47000),
         true,
         -45.0f,
         ReflectanceShown::Plain,
         nullptr},
        {"out of range", Trace().Peak(45000, 8), true, -100.0f, ReflectanceShown::Plain, nullptr},
        // No rise at all (an empty trace is flat at its top everywhere).
        {"no peak", Trace(), true, -45.0f, ReflectanceShown::Plain, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        const ReflectancePeak peak{c.m_Trace.m_Levels, 1000, 10, 1.0, c.m_bReflective};
        EXPECT_EQ(JudgeReflectance(peak, c.m_fReflectance), c.m_Shown);
        const std::optional<std::string> text = QualifiedReflectanceText(peak, c.m_fReflectance);
        if (c.m_szText == nullptr)
            EXPECT_FALSE(text.has_value()) << *text;
        else
            EXPECT_EQ(text.value_or("(plain)"), c.m_szText);
    }
}

TEST(ReflectanceText, AllZeroTraceShowsTheValuePlainly)
{
    const std::vector<std::uint16_t> zero(TraceLength, 0);
    EXPECT_EQ(JudgeReflectance({zero, 0, 10, 1.0, true}, 0.0f), ReflectanceShown::Plain);
    EXPECT_EQ(JudgeReflectance({zero, 500, 10, 1.0, true}, -45.0f), ReflectanceShown::Plain);
}

TEST(ReflectanceText, LongPulseNeedsALongerFlatTop)
{
    // 20 µs at 14.6 m per sample: a pulse of about 137 samples, whose natural top stays within
    // the level step for several samples.
    const Trace broad = Trace().Peak(45000, 8);
    EXPECT_EQ(JudgeReflectance({broad.m_Levels, 1000, 20000, 14.6, true}, -31.0f), ReflectanceShown::Plain);
    const Trace clipped = Trace().Peak(45000, 40);
    EXPECT_EQ(JudgeReflectance({clipped.m_Levels, 1000, 20000, 14.6, true}, -31.0f), ReflectanceShown::LowerBound);
}

TEST(ReflectanceText, PeakAfterTheEventWithinTwoPulseLengths)
{
    // The event at the foot of a slow rise: the clipped top starts 30 samples later, within two
    // pulse lengths of 100 ns at 1 m (about 10 samples each, with a margin).
    Trace t;
    for (int k = 0; k < 8; ++k)
        t.m_Levels[1025 + k] = 45000;
    for (int k = 1000; k < 1025; ++k)
        t.m_Levels[k] = static_cast<std::uint16_t>(30000 + 600 * (k - 1000));
    EXPECT_EQ(JudgeReflectance({t.m_Levels, 1000, 100, 1.0, true}, -30.0f), ReflectanceShown::LowerBound);
    // The same peak seen from an event 200 samples before it is not this event's peak.
    EXPECT_EQ(JudgeReflectance({t.m_Levels, 800, 100, 1.0, true}, -30.0f), ReflectanceShown::Plain);
}

// Real files opened as the window opens them: the event table shows the instrument's own values.
class ReflectanceSamples : public ViewFixture
{
protected:
    std::vector<EventTableRow> Open(const std::string& name)
    {
        ResetWaveStore(S(), V().m_nMarkSample);
        const std::string path = SorSamplePath(name);
        auto files = std::make_unique<TraceFileState>();
        const std::size_t slash = path.find_last_of('/');
        EXPECT_TRUE(LoadTraceFile(path, path.substr(0, slash + 1), *files, S(), m_Sink));
        ApplyLoadedParams(*files, S(), V().m_nMarkSample);
        return BuildEventTableRows(S());
    }

    static std::vector<std::string> Column(const std::vector<EventTableRow>& rows)
    {
        std::vector<std::string> cells;
        for (const EventTableRow& row : rows) {
            if (!row.m_bSection)
                cells.push_back(row.m_strCells[5]);
        }
        return cells;
    }
};

TEST_F(ReflectanceSamples, PositiveFileValueIsFlaggedAndOthersStay)
{
    // The instrument states -34.16, -33.27 and, for the fibre end, +4.01 dB (as loaded, within
    // the rounding of the load).
    const std::vector<std::string> cells = Column(Open("JamesHarrison__example3-anritsu-accessmastermt9085.sor"));
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].substr(0, 5), "-34.1");
    EXPECT_EQ(cells[1].substr(0, 5), "-33.2");
    EXPECT_EQ(cells[2].substr(0, 3), "4.0");
    EXPECT_EQ(cells[2].substr(cells[2].size() - 2), " !");
}

TEST_F(ReflectanceSamples, EndOnAClippedPeakIsALowerBound)
{
    // The fibre end (-23.03 dB in the file) holds the trace's top level for a dozen samples.
    const std::vector<std::string> cells = Column(Open("JamesHarrison__example1-noyes-ofl280.sor"));
    ASSERT_FALSE(cells.empty());
    for (std::size_t i = 0; i + 1 < cells.size(); ++i)
        EXPECT_EQ(cells[i].find_first_of(">!s"), std::string::npos) << cells[i];
    EXPECT_EQ(cells.back().substr(0, 6), "> -23.");
}

}  // namespace
}  // namespace otdr::test
