#pragma once

#include "sor/CSorFileRW.h"

#include <string>
#include <vector>

namespace otdr::test {

/// Every field of every block the writer writes (GenParams, SupParams, FxdParams, KeyEvents,
/// LnkParams, DataPts, SpclProprietary, the Cksum id), with presence flags and sizes, that
/// differs between two files; one line per field, empty when they agree.
std::vector<std::string> SorDifferences(const CSorFileRW& a, const CSorFileRW& b);

/// The lines of SorDifferences joined for a test message.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace otdr::test
