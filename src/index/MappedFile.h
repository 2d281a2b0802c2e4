#pragma once
// A file's bytes mapped read-only for one look: base index files run to hundreds of megabytes
// and are only searched, so they are not copied.
#include <filesystem>
#include <string_view>

namespace quillon {

class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Exists() const { return exists_; }
    std::string_view Bytes() const { return { static_cast<const char*>(data_), size_ }; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    bool exists_ = false;
};

} // namespace quillon
