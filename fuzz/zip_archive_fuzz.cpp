// Zip archives listed and extracted with folders into a private folder: nothing may land beside
// it, and what lands inside stays within what the archive's size allows.
#include "service/ZipLimits.h"
#include "service/cUnzip.h"

#include "FuzzInput.h"

#include <fstream>

using namespace quillon;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path root = fuzz::WorkFolder() / "zip";
    const fs::path out = root / "out";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(out);
    const fs::path archive = root / "in.zip";
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    cUnzip zip;
    zip.SetZipFile(archive.string());
    zip.SetUnzipFolder(out.string());
    zip.SetOverwriteExisting(1);
    zip.SetUseFolderNames(1);
    zip.Directory();
    zip.Unzip();

    std::uintmax_t unpacked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path relative = entry.path().lexically_relative(root);
        fuzz::Check(relative == "in.zip" || relative == "out" || *relative.begin() == "out");
        if (entry.is_regular_file() && relative != "in.zip")
            unpacked += entry.file_size();
        fuzz::Check(!entry.is_symlink());
    }
    fuzz::Check(unpacked <= ZipTotalBudget(size));
    return 0;
}
