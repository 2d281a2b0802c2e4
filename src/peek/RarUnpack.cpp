/*
 * Opens the in-memory archive with libarchive's RAR and RAR5 readers and walks its entries once,
 * writing each wanted regular file into `folder`. The names are copied into `pending` and each
 * match is removed from it, so the walk ends as soon as every name has been met, and a name listed
 * once is written at most once even if the archive repeats it.
 */
#include "peek/RarUnpack.h"

#include "base/FileStore.h"
#include "peek/CTKUnrar.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace quillon {
namespace {

struct ArchiveCloser {
    // Lets unique_ptr free the reader on every return path.
    void operator()(archive* a) const { archive_read_free(a); }
};

std::string EntryName(archive_entry* entry)
{
    // The UTF-8 name is preferred, and the raw name is used when there is none; "/" becomes "\" to
    // match the form of `names`.
    const char* name = archive_entry_pathname_utf8(entry);
    if (name == nullptr)
        name = archive_entry_pathname(entry);
    std::string text = name ? name : "";
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The entry's data, or false when it cannot be read whole or is too large.
bool ReadEntry(archive* a, std::string& data)
{
    // Reads in 64 KB pieces and gives up once the total would pass kMaxUnpackedText, leaving
    // `data` partly filled.
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (data.size() + static_cast<std::size_t>(got) > kMaxUnpackedText)
            return false;
        data.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

int UnpackRarEntries(std::string_view bytes, const std::vector<std::string>& names, const std::filesystem::path& folder)
{
    if (names.empty())
        return 0;
    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    if (!a)
        return 0;
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return 0;
    std::vector<std::string> pending = names;
    int written = 0;
    archive_entry* entry = nullptr;
    while (!pending.empty()) {
        const int r = archive_read_next_header(a.get(), &entry);
        // A warning still leaves a usable header; any other code, end of archive included, ends
        // the walk.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            break;
        const auto wanted = std::find(pending.begin(), pending.end(), EntryName(entry));
        // Unwanted entries and entries that are not regular files are passed over without reading
        // their data.
        if (wanted == pending.end() || archive_entry_filetype(entry) != AE_IFREG)
            continue;
        const std::string plain = PlainEntryName(*wanted);
        // Removed before the read, so an entry that fails to read is not tried again under a
        // repeated name.
        pending.erase(wanted);
        std::string data;
        if (plain.empty() || !ReadEntry(a.get(), data))
            continue;
        // Only files that WriteFileAtomic reports as written are counted.
        if (WriteFileAtomic(FindNoCase(folder, plain), data))
            ++written;
    }
    return written;
}

} // namespace quillon
