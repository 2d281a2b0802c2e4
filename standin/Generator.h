#pragma once
// Makes a stand-in data folder (layout in DataStore.h) from a seed and sizes. The same options
// always give the same bytes.
#include "PostModel.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace standin {

struct GenerateOptions {
    std::uint64_t seed = 20261201;
    int categories = 24;
    std::int64_t bigPosts = 1'000'000; // the first category
    std::int64_t posts = 5000; // typical size of the others (they vary from a quarter to twice this)
    std::int64_t updates = 150; // newest posts per category kept out of the base archive
    std::string adminKey = "QUILLON-ADMIN-KEY";
    std::string version = "1";
};

// Writes everything; throws std::exception on failure.
void Generate(const std::filesystem::path& folder, const GenerateOptions& options);

// The base text file of a category: latest id and "#", then the letter sections.
std::string BaseText(std::uint64_t seed, const Category& category);

} // namespace standin
