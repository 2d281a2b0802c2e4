/*
 * Reads settings and categories from plain-text files in one folder: standin.conf holds key=value
 * lines, and categories.txt holds one "|"-separated category per line. Loading happens lazily and
 * once, on the first call to Config or Categories, which share one once-flag. FindCategory,
 * CategoryAt and FindPost all go through these accessors. An empty folder loads nothing, leaving
 * the defaults and no categories.
 */
#include "DataStore.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace standin {
namespace fs = std::filesystem;

// Always returns at least one field: empty text gives one empty field, and "a||b" gives "a", "",
// "b". On the last field, substr clamps the npos-based length to the rest of the text.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

namespace {

// Text that stoll rejects (empty, no digits, out of range) becomes 0. Trailing characters after
// the digits are ignored, so "12x" gives 12.
std::int64_t ToNumber(const std::string& text)
{
    try {
        return std::stoll(text);
    } catch (...) {
        return 0;
    }
}

} // namespace

void WriteWholeFile(const fs::path& path, const std::string& bytes)
{
    // Missing parent folders are created first, and the file is truncated, so a shorter write
    // leaves no old tail. A failed write throws.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadWholeFileOrEmpty(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    // A missing or unreadable file gives "". The result is cut to gcount, so a file that shrank
    // after its size was taken is not padded with NULs.
    const auto size = fs::file_size(path, error);
    if (!in || error)
        return {};
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

DataStore::DataStore(fs::path folder)
    : folder_(std::move(folder))
{
}

void DataStore::Load()
{
    if (folder_.empty())
        return;
    // Lines without "=" and unknown keys are skipped, and a repeated key keeps its last value.
    // Keys and values are not trimmed, and a value may itself contain "=".
    std::istringstream conf(ReadFile("standin.conf"));
    for (std::string line; std::getline(conf, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "seed")
            config_.seed = static_cast<std::uint64_t>(ToNumber(value));
        else if (key == "admin_key")
            config_.adminKey = value;
        else if (key == "version")
            config_.version = value;
    }
    std::istringstream list(ReadFile("categories.txt"));
    for (std::string line; std::getline(list, line);) {
        const std::vector<std::string> fields = Split(line, '|');
        // Lines with fewer than five fields are skipped and extra fields are ignored. A
        // non-numeric count or id becomes 0.
        if (fields.size() < 5)
            continue;
        Category category;
        category.index = static_cast<int>(ToNumber(fields[0]));
        category.name = fields[1];
        category.posts = ToNumber(fields[2]);
        category.updates = ToNumber(fields[3]);
        category.id = static_cast<int>(ToNumber(fields[4]));
        categories_.push_back(std::move(category));
    }
}

const StoreConfig& DataStore::Config()
{
    // Config and Categories share loaded_, so whichever is called first loads both the settings
    // and the categories.
    std::call_once(loaded_, [this] { Load(); });
    return config_;
}

const std::vector<Category>& DataStore::Categories()
{
    std::call_once(loaded_, [this] { Load(); });
    return categories_;
}

const Category* DataStore::FindCategory(const std::string& name)
{
    // Returns the first category whose name or RemoteName equals `name`. The pointer refers into
    // categories_, which is filled only during the one-time load.
    for (const Category& category : Categories())
        if (category.name == name || category.RemoteName() == name)
            return &category;
    return nullptr;
}

const Category* DataStore::CategoryAt(int index)
{
    for (const Category& category : Categories())
        if (category.index == index)
            return &category;
    return nullptr;
}

fs::path DataStore::CategoryFolder(const Category& category) const
{
    return folder_ / "cats" / category.name;
}

std::optional<Post> DataStore::FindPost(std::int64_t id)
{
    const auto located = LocatePost(id);
    if (!located)
        return std::nullopt;
    const Category* category = CategoryAt(located->first);
    // A post number above the category's post count gives no post. Otherwise the post is rebuilt
    // from the configured seed, the category and the number.
    if (!category || located->second > category->posts)
        return std::nullopt;
    return MakePost(Config().seed, *category, located->second);
}

std::string DataStore::ReadFile(const fs::path& relative) const
{
    if (folder_.empty())
        return {};
    return ReadWholeFileOrEmpty(folder_ / relative);
}

} // namespace standin
