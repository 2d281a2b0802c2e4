/*
 * Writes the category rows as name, TAB, total and CR LF lines through WriteFileAtomic, and reads
 * the snapshot back once, deleting it afterwards.
 */
#include "app/SessionFiles.h"

#include "base/FileStore.h"

#include <system_error>

namespace quillon {
namespace fs = std::filesystem;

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
    // The error code keeps a failed delete from throwing; the text read is still returned.
    fs::remove(store.LastIndexFile(), ec);
    return text;
}

} // namespace quillon
