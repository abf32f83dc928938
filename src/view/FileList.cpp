#include "view/FileList.h"

#include <algorithm>

namespace otdr {

bool FileList::Add(const std::string& path)
{
    if (Count() >= MaxFiles || std::find(m_strFiles.begin(), m_strFiles.end(), path) != m_strFiles.end())
        return false;
    m_strFiles.push_back(path);
    return true;
}

std::string FileList::NumberText(int i) const
{
    return std::to_string(i + 1);
}

std::string FileList::FileText(int i) const
{
    return FileNameOf(At(i));
}

std::string FileNameOf(std::string_view path)
{
    const auto pos = path.find_last_of("/\\");
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string FolderOf(std::string_view path)
{
    const auto pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

bool IsDroppableTraceName(std::string_view path)
{
    if (path.size() < 4)
        return false;
    const std::string_view ext = path.substr(path.size() - 4);
    return ext == ".SOR" || ext == ".sor" || ext == ".Sor";
}

}  // namespace otdr
