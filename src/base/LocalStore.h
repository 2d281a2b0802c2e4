#pragma once
// The program folder and everything the programs keep in it. One spelling per folder: "Cats",
// "Cats/Base", "Tmp"; names inside them are looked up without regard to letter case where the
// programs rely on it.
#include <filesystem>
#include <string_view>

namespace quillon {

// The folder of the running executable, symlinks resolved.
std::filesystem::path ExecutableFolder();

class LocalStore {
public:
    explicit LocalStore(std::filesystem::path programFolder);

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path ControlIni() const { return folder_ / "Control.ini"; }
    std::filesystem::path CatsDir() const { return folder_ / "Cats"; }
    std::filesystem::path BaseDir() const { return folder_ / "Cats" / "Base"; }
    std::filesystem::path TmpDir() const { return folder_ / "Tmp"; }
    std::filesystem::path LastIndexFile() const { return TmpDir() / "LastIndex"; }
    std::filesystem::path ClipboardFile() const { return folder_ / "cBoard.txt"; }
    std::filesystem::path TitleFiltersFile() const { return folder_ / "tFilters.txt"; }
    std::filesystem::path AddsZip() const { return folder_ / "Adds.zip"; }
    std::filesystem::path AddsDir() const { return folder_ / "Adds"; }

    // A path given as the programs spell it, relative to the program folder with "\" between
    // names ("\Cats\Base\x.txt", "tmp\x.Nzb"). A leading "tmp" folder is the one "Tmp" folder.
    std::filesystem::path Resolve(std::string_view relative) const;

    // Cats, Cats/Base and Tmp, in that order, where no file or folder of that name exists.
    // False when one of them could not be made.
    bool CreateFolders() const;

    // Deletes Tmp/*.Nzb, then Tmp/*.Nfo (extensions matched without regard to letter case);
    // every error is ignored.
    void CleanTempFiles() const;

private:
    std::filesystem::path folder_;
};

} // namespace quillon
