#pragma once
// The stand-in's data folder, as the generator writes it and the endpoints read it:
//   standin.conf               seed=, admin_key=, version=
//   categories.txt             index|name|posts|updates|id, one category per line
//   cats/<name>/base.zip       the base archive (the base text file <name>.txt inside)
//   cats/<name>/base.txt       the same text, for the global search
//   cats/<name>/updates.txt    the update lines, oldest first
//   adds/Adds.zip, help.txt, software/{Version.txt,Quillon.exe,unrar.dll,vbuzip10.dll,Helper.dll}
//   software/Fault.txt         optional: "error-page", "cut-off" or "empty" spoils the program
//                              and library downloads (see endpoints/Software.cpp)
#include "PostModel.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// The pieces of `text` between `separator`s (one piece when there is none).
std::vector<std::string> Split(const std::string& text, char separator);

struct StoreConfig {
    std::uint64_t seed = 1;
    std::string adminKey;
    std::string version = "1";
};

class DataStore {
public:
    explicit DataStore(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return folder_; }
    // Loaded on first use; empty when the folder holds no generated data.
    const StoreConfig& Config();
    const std::vector<Category>& Categories();
    // By the service's name ("alt__binaries__x") or the plain one ("alt.binaries.x").
    const Category* FindCategory(const std::string& name);
    const Category* CategoryAt(int index);
    std::filesystem::path CategoryFolder(const Category& category) const;

    // The post with this RemoteId or RemotePostId, when it exists.
    std::optional<Post> FindPost(std::int64_t id);

    // A file of the folder, whole; "" when missing.
    std::string ReadFile(const std::filesystem::path& relative) const;

private:
    void Load();

    std::filesystem::path folder_;
    std::once_flag loaded_;
    StoreConfig config_;
    std::vector<Category> categories_;
};

// Writes a whole file (creating its folder); throws on failure.
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadWholeFileOrEmpty(const std::filesystem::path& path);

} // namespace standin
