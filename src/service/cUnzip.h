#pragma once
// Lists and extracts zip archives (on libarchive). Callers set ZipFile, the options and
// UnzipFolder, optionally call Directory and look at the entries, then call Unzip.
//
// Entries whose names would land outside UnzipFolder (absolute paths, drive letters, "..", links
// pointing out, or a path through an existing link) are never written; the rest still extract
// and Unzip reports the failure. Each file is written beside its final name and renamed into
// place, so a failed entry leaves the older file (or nothing) behind.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

struct cUnzipEntry {
    std::string name; // without folder
    std::string folder; // "\" between folders, no trailing "\"
    std::int32_t size = 0;
    std::int32_t compressionFactor = 0; // packed size as a percentage of size
    std::string compressionMethod;
    std::chrono::system_clock::time_point date {};
    std::int32_t crc = 0;
    std::int32_t encrypted = 0;
    std::int32_t selected = 1;
};

class cUnzip {
public:
    // The events, as plain callbacks; each may be left empty.
    std::function<void(const std::string& message, int count)> Progress;
    // An entry that was not written because it would land outside UnzipFolder ("\" between
    // folders, as listed).
    std::function<void(const std::string& entryPath)> Refused;

    const std::string& ZipFile() const { return zipFile_; }
    // Also forgets every listed entry.
    void SetZipFile(std::string path);
    const std::string& UnzipFolder() const { return unzipFolder_; }
    void SetUnzipFolder(std::string folder) { unzipFolder_ = std::move(folder); }

    // Flags read back as 1 or 0 whatever non-zero value was given.
    std::int32_t ExtractOnlyNewer() const { return extractOnlyNewer_; }
    void SetExtractOnlyNewer(long value) { extractOnlyNewer_ = Flag(value); }
    std::int32_t UseFolderNames() const { return useFolderNames_; }
    void SetUseFolderNames(long value) { useFolderNames_ = Flag(value); }
    std::int32_t OverwriteExisting() const { return overwriteExisting_; }
    void SetOverwriteExisting(long value) { overwriteExisting_ = Flag(value); }

    // Entries are numbered from 1; an index out of range gives an empty value (and is ignored
    // when writing).
    std::int32_t FileCount() const { return static_cast<std::int32_t>(entries_.size()); }
    std::string FileName(int index) const { return Entry(index).name; }
    std::string FileDirectory(int index) const { return Entry(index).folder; }
    std::int32_t FileSize(int index) const { return Entry(index).size; }
    std::int32_t FileCompressionRatio(int index) const { return Entry(index).compressionFactor; }
    std::chrono::system_clock::time_point FileDate(int index) const { return Entry(index).date; }
    std::int32_t FileCRC(int index) const { return Entry(index).crc; }
    std::string FileCompressionMethod(int index) const { return Entry(index).compressionMethod; }
    std::int32_t FileEncrypted(int index) const { return Entry(index).encrypted; }
    // size × factor ÷ 100, truncated toward zero.
    std::int32_t FilePackedSize(int index) const;
    std::int32_t FileSelected(int index) const { return Entry(index).selected; }
    void SetFileSelected(int index, long value);

    // Appends the archive's file entries (folders themselves are not listed); a second call lists
    // them again. Returns the status: 0 when the whole archive was read.
    int Directory();
    // Extracts the selected entries (all of them when every entry is selected or none is listed).
    // True when something failed (a non-zero status); false when all went well or ZipFile is empty.
    bool Unzip();
    // The last run's status: 0 for success.
    int Status() const { return status_; }

    // The zip library's version text.
    static std::string GetVersion();

private:
    static std::int32_t Flag(long value) { return value != 0 ? 1 : 0; }
    const cUnzipEntry& Entry(int index) const;
    std::vector<std::string> IncludeList() const;

    friend class UnzipRun;

    std::string zipFile_;
    std::string unzipFolder_;
    std::int32_t extractOnlyNewer_ = 0;
    std::int32_t useFolderNames_ = 0;
    std::int32_t overwriteExisting_ = 0;
    std::vector<cUnzipEntry> entries_;
    int status_ = 0;
};

} // namespace quillon
