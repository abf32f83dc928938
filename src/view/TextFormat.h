#pragma once

#include <string>

namespace otdr {

/// printf-style formatting into a string, for the texts the view shows ("%.3f dB", " %d ").
std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace otdr
