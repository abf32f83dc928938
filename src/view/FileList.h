#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace otdr {

/// The paths of the main window's "File List:": at most 1000, in the order added, no two equal.
class FileList
{
public:
    static constexpr int MaxFiles = 1000;

    /// Appends path unless the list is full or already holds it (exact comparison).
    /// Returns whether it was added.
    bool Add(const std::string& path);

    void Clear() { m_strFiles.clear(); }

    int Count() const { return static_cast<int>(m_strFiles.size()); }

    const std::string& At(int i) const { return m_strFiles.at(static_cast<std::size_t>(i)); }

    /// The two column texts of row i: "No" (1-based) and "File" (the file name of the path).
    std::string NumberText(int i) const;
    std::string FileText(int i) const;

private:
    std::vector<std::string> m_strFiles;
};

/// The characters after the last path separator ("/" or "\"); the whole path when there is none.
std::string FileNameOf(std::string_view path);
/// The characters up to and including the last path separator; empty when there is none.
std::string FolderOf(std::string_view path);

/// Whether a dropped item names a trace file: its last four characters are ".SOR", ".sor" or
/// ".Sor" exactly.
bool IsDroppableTraceName(std::string_view path);

}  // namespace otdr
