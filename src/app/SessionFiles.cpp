#include "app/SessionFiles.h"

#include "app/FileStore.h"

#include <system_error>

namespace quillon {
namespace fs = std::filesystem;

std::vector<std::string> TakeClipboardFile(const LocalStore& store)
{
    const std::string text = ReadWholeFile(store.ClipboardFile());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        if (piece.find('|') != std::string::npos)
            lines.push_back(std::move(piece));
        start = end + 2;
    }
    std::error_code ec;
    fs::remove(store.ClipboardFile(), ec);
    return lines;
}

bool SaveClipboardFile(const LocalStore& store, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return true;
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return WriteFileAtomic(store.ClipboardFile(), text);
}

bool SaveCategorySnapshotFile(const LocalStore& store, const std::vector<CategorySnapshotRow>& rows)
{
    std::string text;
    for (const auto& [name, total] : rows)
        text += name + "\t" + total + "\r\n";
    return WriteFileAtomic(store.LastIndexFile(), text);
}

std::string TakeCategorySnapshotFile(const LocalStore& store)
{
    std::error_code ec;
    if (!fs::exists(store.LastIndexFile(), ec))
        return "";
    std::string text = ReadWholeFile(store.LastIndexFile());
    fs::remove(store.LastIndexFile(), ec);
    return text;
}

} // namespace quillon
