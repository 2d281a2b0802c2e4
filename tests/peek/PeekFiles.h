#pragma once
// Test material of the peek tests: our own copies in tests/data, the shared fixtures (some of
// them GPL-licensed, so only read from their folder) when that folder is there.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quillon::test {

inline std::filesystem::path LocalData(const std::string& folder, const std::string& name)
{
    return std::filesystem::path(QUILLON_TEST_DATA) / folder / name;
}

inline std::filesystem::path SharedFixture(const std::string& folder, const std::string& name)
{
    return std::filesystem::path(QUILLON_FIXTURES) / folder / name;
}

// Our copy when there is one, otherwise the shared fixture; empty when neither exists.
inline std::filesystem::path AnyFixture(const std::string& folder, const std::string& name)
{
    for (const auto& path : { LocalData(folder, name), SharedFixture(folder, name) })
        if (std::filesystem::exists(path))
            return path;
    return {};
}

} // namespace quillon::test

// Reads a fixture into `var`, skipping the test when it is not available.
#define PEEK_FIXTURE_OR_SKIP(var, folder, name)                                                                        \
    const std::filesystem::path var##Path = ::quillon::test::AnyFixture(folder, name);                                 \
    if (var##Path.empty())                                                                                             \
        GTEST_SKIP() << "fixture not available: " << (name);                                                           \
    const std::string var = ::quillon::test::ReadBytes(var##Path)
