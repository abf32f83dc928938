#pragma once

#include "platform/MessageSink.h"
#include "platform/RecordingSurface.h"
#include "store/Units.h"
#include "store/WaveStore.h"
#include "view/PlotLabels.h"
#include "view/ReadoutValues.h"
#include "view/TracePlot.h"
#include "view/ViewState.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace otdr::test {

/// A store and a view as the main window holds them, with helpers that fill traces and events
/// and paint through the recording surface.
class ViewFixture : public testing::Test
{
protected:
    WaveStore& S() { return *m_pStore; }

    ViewState& V() { return *m_pView; }

    /// n waves at wavelength 1550 nm loaded, wave 0 current, dx metres per sample.
    void Load(int waves, double dx = 0.5)
    {
        S().m_nWaveCount = static_cast<std::uint16_t>(waves);
        m_Header.m_nWaveCount = static_cast<std::uint16_t>(waves);
        S().m_nCurWave = 0;
        S().m_nCurWavelengthIndex = 6;
        S().m_dSampleSpacing = dx;
        V().m_bTraceOpen = true;
    }

    /// Fills wave w with level(k) for every sample.
    void FillTrace(int wave, const std::function<int(int)>& level)
    {
        for (int k = 0; k < TraceLength; ++k)
            S().m_pSamples[wave][k] = static_cast<std::uint16_t>(level(k));
    }

    /// Appends an event to wave w's table at a distance in km, its sample from the spacing.
    void AddEvent(int wave, double km, float totalLoss = 0, float loss = 0.1f)
    {
        const int i = S().m_nEventCount[wave]++;
        S().m_fEventDistance[wave][i] = static_cast<float>(km);
        S().m_nEventIndex[wave][i] = static_cast<std::uint16_t>(km * 1000 / S().m_dSampleSpacing + 0.5);
        S().m_fEventLoss[wave][i] = loss;
        S().m_fEventTotalLoss[wave][i] = totalLoss;
        S().m_fEventReflectance[wave][i] = -45.0f;
        S().m_fEventAttenuation[wave][i] = 0.2f;
    }

    void Resize(int clientWidth, int clientHeight) { ResizePlot(V(), clientWidth, clientHeight, S().m_nPointCount); }

    /// One repaint onto a recording surface of the plot size.
    std::unique_ptr<RecordingSurface> Paint()
    {
        auto surface = std::make_unique<RecordingSurface>(V().m_nPlotWidth, V().m_nPlotHeight);
        DrawTracePlot(*surface, S(), V(), m_Readouts, m_Sink);
        return surface;
    }

    std::unique_ptr<WaveStore> m_pStore = std::make_unique<WaveStore>();
    std::unique_ptr<ViewState> m_pView = std::make_unique<ViewState>();
    TestHeader m_Header;
    ReadoutValues m_Readouts;
    RecordingMessageSink m_Sink;
};

/// The polylines of a recorded paint, each with its pen colour.
inline std::vector<DrawOp> Curves(const RecordingSurface& s)
{
    return s.OpsOfKind(DrawOp::Polyline);
}

/// The texts in boxes drawn in one font: the event numbers, the distance or the level tick
/// labels.
inline std::vector<DrawOp> BoxTextsIn(const RecordingSurface& s, const Font& font)
{
    std::vector<DrawOp> ops;
    for (const DrawOp& op : s.OpsOfKind(DrawOp::BoxText)) {
        if (op.font == font)
            ops.push_back(op);
    }
    return ops;
}

/// The room a recorded text takes on the surface, as wide as the plot reckons its texts.
inline Rect TextRoom(const DrawOp& op)
{
    const int w = EstimateTextWidth(op.text, op.font.height);
    const int h = op.font.height;
    if (op.kind != DrawOp::BoxText)
        return {op.points[0].x, op.points[0].y, op.points[0].x + w, op.points[0].y + h};
    const Rect& b = op.rect;
    int left = b.left;
    if ((op.align & TextAlign::HorizontalMask) == TextAlign::HCenter)
        left = (b.left + b.right) / 2 - w / 2;
    else if ((op.align & TextAlign::HorizontalMask) == TextAlign::Right)
        left = b.right - w;
    int top = b.top;
    if ((op.align & TextAlign::VerticalMask) == TextAlign::VCenter)
        top = (b.top + b.bottom) / 2 - h / 2;
    else if ((op.align & TextAlign::VerticalMask) == TextAlign::Bottom)
        top = b.bottom - h;
    return {left, top, left + w, top + h};
}

/// No two texts of a paint share a pixel.
inline void ExpectNoTextsOverlap(const RecordingSurface& s)
{
    std::vector<DrawOp> texts;
    for (const DrawOp& op : s.Ops()) {
        if (op.kind == DrawOp::Text || op.kind == DrawOp::BoxText)
            texts.push_back(op);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(BoxesOverlap(TextRoom(texts[i]), TextRoom(texts[j])))
                << '"' << texts[i].text << "\" over \"" << texts[j].text << '"';
    }
}

/// The first text operation drawing exactly text, or nullptr.
inline const DrawOp* FindText(const RecordingSurface& s, const std::string& text)
{
    for (const DrawOp& op : s.Ops()) {
        if ((op.kind == DrawOp::Text || op.kind == DrawOp::BoxText) && op.text == text)
            return &op;
    }
    return nullptr;
}

}  // namespace otdr::test
