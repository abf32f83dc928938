#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace otdr {

/// Where an event of the analysis's list comes from: what decides whether the measurement may
/// still drop it.
enum class EventOrigin : std::uint8_t
{
    Detected,  // found by the detection; dropped when it does not stand out
    Scan,      // taken from the trace scan; kept unless its loss misses the threshold
    Forced,    // asked for by the user (launch and receive fibre ends); kept whatever its loss
};

/// One event of the analysis's list.
struct EventEntry
{
    int position = 0;  // sample index
    bool reflective = false;
    EventOrigin origin = EventOrigin::Detected;

    bool operator==(const EventEntry&) const = default;
};

/// The analysis's event list: events in order of position, at most Capacity of them, held in a
/// fixed array so that the analysis allocates nothing. Entries past the end are always default
/// ones, so a list compares and copies by its live entries alone.
class EventList
{
public:
    static constexpr int Capacity = 199;

    int Size() const { return m_nSize; }

    bool Empty() const { return m_nSize == 0; }

    bool Full() const { return m_nSize >= Capacity; }

    EventEntry& operator[](int i) { return m_Entries[static_cast<std::size_t>(i)]; }

    const EventEntry& operator[](int i) const { return m_Entries[static_cast<std::size_t>(i)]; }

    EventEntry& Back() { return (*this)[m_nSize - 1]; }

    const EventEntry& Back() const { return (*this)[m_nSize - 1]; }

    /// Puts entry before index (Size() appends); false, and nothing changes, when the list is
    /// full or index lies outside 0..Size().
    bool Insert(int index, const EventEntry& entry)
    {
        if (Full() || index < 0 || index > m_nSize)
            return false;
        for (int i = m_nSize; i > index; --i)
            (*this)[i] = (*this)[i - 1];
        (*this)[index] = entry;
        ++m_nSize;
        return true;
    }

    bool PushBack(const EventEntry& entry) { return Insert(m_nSize, entry); }

    /// Takes out the entry at index; false when there is none.
    bool Remove(int index)
    {
        if (index < 0 || index >= m_nSize)
            return false;
        for (int i = index; i + 1 < m_nSize; ++i)
            (*this)[i] = (*this)[i + 1];
        --m_nSize;
        (*this)[m_nSize] = EventEntry{};
        return true;
    }

    /// Keeps the first count entries.
    void Truncate(int count)
    {
        for (; m_nSize > count && m_nSize > 0; --m_nSize)
            (*this)[m_nSize - 1] = EventEntry{};
    }

    void Clear() { Truncate(0); }

    EventEntry* begin() { return m_Entries.data(); }

    EventEntry* end() { return m_Entries.data() + m_nSize; }

    const EventEntry* begin() const { return m_Entries.data(); }

    const EventEntry* end() const { return m_Entries.data() + m_nSize; }

    bool operator==(const EventList& other) const
    {
        if (m_nSize != other.m_nSize)
            return false;
        for (int i = 0; i < m_nSize; ++i) {
            if (!((*this)[i] == other[i]))
                return false;
        }
        return true;
    }

private:
    std::array<EventEntry, Capacity> m_Entries{};
    int m_nSize = 0;
};

}  // namespace otdr
