#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace otdr {

/// Where an event's reflectance was read: the wave's levels, the event's sample and what sets
/// how far after it the peak may lie.
struct ReflectancePeak
{
    std::span<const std::uint16_t> m_Trace;  // levels in 0.001 dB, higher is stronger
    int m_nSample = 0;                       // the event's sample
    int m_nPulseWidthNs = 0;
    double m_dSpacing = 0;       // metres per sample
    bool m_bReflective = false;  // a reflective event (not non-reflective, not a gain)
};

/// How an event's reflectance may honestly be shown.
enum class ReflectanceShown
{
    Plain,       // as stored, by the table's own rule
    Positive,    // above 0 dB: as the file states, flagged
    LowerBound,  // the peak is clipped, so the value is at least the stored one
    Saturated,   // the peak is clipped or the value is beyond any reflection: nothing to say
};

/// Judges a stored reflectance against the samples of its peak. A value outside (−100, 100]
/// is Plain (the tables dash it).
ReflectanceShown JudgeReflectance(const ReflectancePeak& peak, float reflectance);

/// The text of a reflectance that is not shown plainly: "4.010 !" (positive), "> -22.657"
/// (lower bound) or "saturated"; nothing for a Plain one, which the table formats itself.
std::optional<std::string> QualifiedReflectanceText(const ReflectancePeak& peak, float reflectance);

}  // namespace otdr
