// Launch and receive fibre: the events at the end of the launch fibre and at the start of the
// receive fibre, forced into the event list before the measurement.

#include "analysis/CAnalyse.h"
#include "analysis/Index.h"

#include <algorithm>
#include <cstdlib>

namespace otdr {

using namespace analysis;

bool CAnalyse::IsReflectiveAt(int p) const
{
    if (p < 5 || p > 16379)
        return false;
    int n = 32;
    if (p < 64)
        n = p / 2;
    if (TraceLength - p < 128)
        n = (TraceLength - p) / 4;
    std::array<int, 6> b{};
    for (int k = 0; k < 6; ++k)
        b[Ix(k)] = MeanOf(p - 2 * n + k * n, n);
    const int d = static_cast<int>(TypicalAttenuationOf(m_nWavelengthIndex) * m_dSampleSpacing * 32);
    const int before = std::min(b[0], b[1]);
    for (int k = 2; k < 6; ++k) {
        if (b[Ix(k)] > before + 2000)
            return true;
    }
    for (int k = 2; k <= 3; ++k) {
        const int fall = b[Ix(k)] - b[Ix(k + 1)];
        if (fall > 3 * d / 2 || -fall > d / 2)
            return true;
    }
    return false;
}

int CAnalyse::PlaceForcedEvent(int position, int fullCode)
{
    const int n = m_EventList.Size();
    int i = 0;
    while (i < n && m_EventList[i].position + 20 < position)
        ++i;
    // Of the events within 20 samples of the place, the nearest one moves onto it: no other
    // event can lie between the two, so the list stays in order and free of duplicates (moving
    // the first of two close events could put it after or onto its successor).
    int nearest = -1;
    for (int k = i; k < n; ++k) {
        const int at = m_EventList[k].position;
        if (at - 20 > position)
            break;
        if (nearest < 0 || std::abs(at - position) < std::abs(m_EventList[nearest].position - position))
            nearest = k;
    }
    if (nearest >= 0) {
        // It is forced from now on, like an inserted one, so that the measurement cannot remove
        // the end of the launch fibre.
        m_EventList[nearest].position = position;
        m_EventList[nearest].origin = EventOrigin::Forced;
        return 1;
    }
    if (m_EventList.Full())
        return fullCode;
    m_EventList.Insert(i,
                       {.position = position, .reflective = IsReflectiveAt(position), .origin = EventOrigin::Forced});
    return 1;
}

int CAnalyse::SetLaunchFiber(int a)
{
    if (a < 20)
        return -1;
    if (a >= TraceLength)
        return -2;
    return PlaceForcedEvent(a, -3);
}

int CAnalyse::SetReceiveFiber(int b, int a)
{
    // A negative length would put the event after the last one, beyond the trace.
    if (b < 0 || b >= TraceLength)
        return -11;
    if (m_EventList.Empty())
        return -12;
    const int last = m_EventList.Back().position;
    if (a + b >= last)
        return -14;
    return PlaceForcedEvent(last - b, -13);
}

}  // namespace otdr
