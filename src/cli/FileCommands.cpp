// Commands that work on local files: RAR listing, article decoding, zip extraction.
#include "cli/Cli.h"

#include "base/FileStore.h"
#include "base/LocalStore.h"
#include "peek/CTKUnrar.h"
#include "peek/cDecoder.h"
#include "service/cUnzip.h"

#include <optional>
#include <ostream>
#include <system_error>

namespace quillon::cli {
namespace {

// Accepts exactly `count` arguments. Otherwise it prints the command's usage line and returns
// false, and the caller returns kUsage.
bool Expect(Invocation& call, std::size_t count, const char* usage)
{
    if (call.args.size() == count)
        return true;
    call.err << "usage: quillon-cli " << usage << "\n";
    return false;
}

// The program folder's Tmp folder, made when missing.
std::filesystem::path TmpFolder(const Invocation& call)
{
    const LocalStore store(call.folder);
    store.CreateFolders();
    return store.TmpDir();
}

// Only a regular file passes, so a directory or a missing path reports "cannot read". The
// error_code overload makes a failing check return false instead of throwing.
bool Readable(Invocation& call, const std::filesystem::path& path)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
        return true;
    call.err << "quillon-cli: cannot read " << path.string() << "\n";
    return false;
}

} // namespace

int CmdRarList(Invocation& call)
{
    if (!Expect(call, 1, "rar-list FILE"))
        return kUsage;
    if (!Readable(call, call.args[0]))
        return kFailed;
    // Once the file is readable the status is kOk; ListRarFile's text is printed as it comes.
    call.out << ListRarFile(call.args[0], TmpFolder(call)) << "\n";
    return kOk;
}

int CmdPeekArticle(Invocation& call)
{
    if (!Expect(call, 1, "peek-article FILE"))
        return kUsage;
    if (!Readable(call, call.args[0]))
        return kFailed;
    // The read is capped at kMaxArticleBytes. An empty result covers both an unreadable file and
    // one over the cap. The message's >> 20 divides the cap by 1048576, rounding down.
    const std::optional<std::string> article = ReadFileBytes(call.args[0], kMaxArticleBytes);
    if (!article) {
        call.err << "quillon-cli: cannot read " << call.args[0] << " (or it is larger than " << (kMaxArticleBytes >> 20)
                 << " MB)\n";
        return kFailed;
    }
    const std::string result = DecodePeekArticle(*article, TmpFolder(call));
    call.out << result << "\n";
    // Only the decoder's exact text "Failed" maps to kFailed; any other text counts as a result.
    return result == "Failed" ? kFailed : kOk;
}

int CmdUnzip(Invocation& call)
{
    if (!Expect(call, 2, "unzip ZIP DIR"))
        return kUsage;
    if (!Readable(call, call.args[0]))
        return kFailed;
    cUnzip zip;
    zip.SetZipFile(call.args[0]);
    zip.SetUnzipFolder(call.args[1]);
    // Existing files are overwritten and the entries' folder paths are kept below the target
    // folder.
    zip.SetOverwriteExisting(1);
    zip.SetUseFolderNames(1);
    // Directory reads the entry list before extraction, so the listing (entries numbered from 1)
    // is printed even if Unzip later fails.
    zip.Directory();
    for (int i = 1; i <= zip.FileCount(); ++i)
        call.out << zip.FileDirectory(i) << "\t" << zip.FileName(i) << "\n";
    // Progress lines reach standard error only when it is a terminal, so redirected output stays
    // free of them.
    zip.Progress = [&call](const std::string& message, int) {
        if (call.progress)
            call.err << message << "\n";
    };
    zip.Refused = [&call](const std::string& entry) {
        call.err << "quillon-cli: refused " << entry << ": it would land outside " << call.args[1] << "\n";
    };
    // Unzip returns true on failure. The status and library lines are printed either way.
    const bool failed = zip.Unzip();
    call.out << "status\t" << zip.Status() << "\n";
    call.out << "library\t" << cUnzip::GetVersion() << "\n";
    return failed ? kFailed : kOk;
}

} // namespace quillon::cli
