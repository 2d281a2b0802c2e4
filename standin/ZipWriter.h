#pragma once
// Writes small and large zip archives the way the service's archives look: local headers of
// version 2.0 ("PK" 3 4 20), deflated or stored entries, a central directory and the end record.
#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

class ZipWriter {
public:
    // Adds one entry; level 0 stores it, 1..9 deflates it.
    void Add(std::string_view name, std::string_view data, int level = 6, std::uint32_t dosDateTime = kDefaultDate);
    // Adds a symbolic link entry (made on a Unix system) pointing at `target`.
    void AddSymlink(std::string_view name, std::string_view target);
    // The whole archive; the writer can go on adding afterwards.
    std::string Finish() const;

    // 2026-12-01 12:00:00 in the zip format's DOS date and time.
    static constexpr std::uint32_t kDefaultDate = (((2026 - 1980) << 9 | 12 << 5 | 1) << 16) | (12 << 11);

private:
    void AddEntry(std::string_view name, std::string_view data, int level, std::uint32_t dosDateTime,
        std::uint16_t madeBy, std::uint32_t externalAttributes);

    std::string body_;
    std::string directory_;
    std::uint16_t count_ = 0;
};

// Raw deflate of `data` at `level` (no zlib header), as zip entries hold it.
std::string Deflate(std::string_view data, int level);

} // namespace standin
