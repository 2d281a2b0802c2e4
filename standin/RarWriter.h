#pragma once
// Small RAR archives with stored files, RAR4 and RAR5, for the articles of the stand-in news
// server: the first segment of a posted RAR volume begins with real archive headers.
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct RarEntry {
    std::string name; // folders separated by "\"
    std::string data; // the stored bytes that follow the header
    std::uint64_t declaredSize = 0; // the size the header gives; 0: the data's size
    bool directory = false;
    bool encrypted = false; // needs a password
};

std::string BuildRar4(const std::vector<RarEntry>& entries);
std::string BuildRar5(const std::vector<RarEntry>& entries);

} // namespace standin
