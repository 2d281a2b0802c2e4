#pragma once
// What the loader's tests share: a program folder, a stand-in whose software folder serves the
// small test program as the new Quillon, and a runtime on a clock that moves only when waited on.
#include "base/IniFiles.h"
#include "loader/LoaderUpdate.h"
#include "service/CurlEngine.h"
#include "support/FakeClock.h"
#include "support/Standin.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::test {

// The bytes of the small real program built for these tests.
inline std::string TinyProgram()
{
    return ReadBytes(QUILLON_TINY_PROGRAM);
}

// A Windows-style file of `size` bytes, as the libraries are served.
inline std::string MzFile(std::size_t size)
{
    std::string bytes(size, 'x');
    bytes.replace(0, 2, "MZ");
    return bytes;
}

class LoaderFixture : public ::testing::Test {
protected:
    LoaderFixture()
    {
        std::filesystem::create_directories(data_ / "software");
        std::filesystem::create_directories(data_ / "adds");
        ServeVersion("2");
        WriteBytes(Served("Quillon.exe"), TinyProgram());
        for (const char* library : { "unrar.dll", "vbuzip10.dll", "Helper.dll" })
            WriteBytes(Served(library), MzFile(5000));
        WriteBytes(data_ / "adds/Adds.zip", "PK\x03\x04 adverts");
        runtime_.clock = &clock_;
        runtime_.http = &DefaultHttpEngine();
        context_.folder = folder_.path();
        context_.serviceHost = standin_.Host();
        context_.runtime = runtime_;
        context_.showStatus = [this](std::string_view text) { statuses_.emplace_back(text); };
    }

    std::filesystem::path Served(const std::string& name) const { return data_ / ("software/" + name); }
    void ServeVersion(const std::string& version) { WriteBytes(Served("Version.txt"), version); }
    void SetCVersion(const std::string& version)
    {
        EstablishSettingsFile(context_.ControlIni(), "cVersion", version);
        WriteCVersion(context_.ControlIni(), version);
    }
    std::string CVersion() const { return ReadCVersion(context_.ControlIni()); }
    std::size_t Requests(const std::string& path) { return standin_.server().LogFor(path).size(); }
    // The installed program stands for an older version.
    void InstallOldProgram()
    {
        WriteBytes(context_.Program(),
            "\x7f"
            "ELF old program");
    }

    TempDir data_;
    TempDir folder_;
    RunningStandin standin_ { data_.path() };
    FakeClock clock_;
    Runtime runtime_;
    LoaderContext context_;
    std::vector<std::string> statuses_;
};

inline constexpr const char* kUpdatePath = "/vantor/software/GetUpdateFile.php";
inline constexpr const char* kVersionPath = "/Vantor/Software/Version.txt";

} // namespace quillon::test
