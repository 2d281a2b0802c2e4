/*
 * Entry point of the command-line tool. RunCli strips an optional leading --folder DIR, looks up
 * the first remaining argument in a fixed table of command names and passes the rest to that
 * command in an Invocation. The Invocation carries the folder, the arguments, the output streams
 * and whether standard error is a terminal. Commands parse their own arguments with ParseOptions,
 * which splits them into positional values and named options that are then queried through
 * Options::Has and Options::Get.
 */
#include "cli/Cli.h"

#include "base/LocalStore.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <system_error>

namespace quillon::cli {
namespace {

using Command = int (*)(Invocation&);

const std::map<std::string, Command>& Commands()
{
    // The table is built once, on the first call, and names must match exactly, including case.
    static const std::map<std::string, Command> commands = {
        { "rar-list", CmdRarList },
        { "peek-article", CmdPeekArticle },
        { "unzip", CmdUnzip },
        { "format-size", CmdFormatSize },
        { "format-age", CmdFormatAge },
        { "categories", CmdCategories },
        { "show", CmdShow },
        { "search", CmdSearch },
        { "nzb", CmdNzb },
        { "nfo", CmdNfo },
        { "admin", CmdAdmin },
        { "peek", CmdPeek },
        { "peek-id", CmdPeekId },
        { "files", CmdFiles },
        { "custom-nzb", CmdCustomNzb },
        { "file-kind", CmdFileKind },
        { "title-from-name", CmdTitleFromName },
    };
    return commands;
}

void PrintUsage(std::ostream& err)
{
    err << "usage: quillon-cli [--folder DIR] COMMAND [ARGS]\n"
           "commands:\n"
           "  categories                          the category list\n"
           "  show CATEGORY [--letter X] [--poster NAME] [--sort COLUMN [--desc]]\n"
           "                                      a category's posts\n"
           "  search TERM [--group CATEGORY]      a global search, or a search in one category\n"
           "  nzb CATEGORY REMOTEID... [--letter X] [--open]\n"
           "                                      one NZB document of the posts, in Tmp\n"
           "  nfo CATEGORY REMOTEID [--letter X]  a post's NFO, in Tmp\n"
           "  admin delete|ban|recreate|retitle|strip CATEGORY ...\n"
           "                                      administrators' changes (quillon-cli admin for more)\n"
           "  peek CATEGORY REMOTEID [--file N] [--letter X]\n"
           "                                      list the RAR volume of a post's file from the news server\n"
           "  peek-id MESSAGEID                   the same for one article\n"
           "  files CATEGORY REMOTEID [--letter X]\n"
           "                                      the files of a post, their kinds and totals\n"
           "  custom-nzb CATEGORY REMOTEID ROW... [--letter X] [--open]\n"
           "                                      an NZB document of some files of a post, in Tmp\n"
           "  file-kind NAME...                   the file kind of each name\n"
           "  title-from-name TEXT                the title a file name gives\n"
           "  rar-list FILE                       listing of a RAR file\n"
           "  peek-article FILE                   decode an article body and list its RAR volume\n"
           "  unzip ZIP DIR                       list and extract a zip archive\n"
           "  format-size BYTES                   size text of the main list\n"
           "  format-age POSTSECONDS SERVERTIME   age text of the main list\n";
}

} // namespace

bool Options::Has(const std::string& name) const
{
    // This is a linear search over named options in the order they were given. A flag is present
    // even though its stored value is empty.
    return std::any_of(named.begin(), named.end(), [&](const auto& option) { return option.first == name; });
}

std::string Options::Get(const std::string& name) const
{
    // Returns the first value given for a repeated option. It returns an empty string when the
    // option is absent, which cannot be told apart from an empty value, so Has is needed to test
    // presence.
    for (const auto& [key, value] : named)
        if (key == name)
            return value;
    return {};
}

bool ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& valued,
    const std::vector<std::string>& flags, Options& options, std::ostream& err)
{
    auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything shorter than three characters or not starting with "--" is positional, so "-x",
        // "--" and "-5" become positional arguments.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            options.positional.push_back(arg);
        } else if (listed(valued, arg)) {
            // A valued option takes the next argument as its value even when that argument itself
            // starts with "--".
            if (i + 1 >= args.size()) {
                err << "quillon-cli: " << arg << " needs a value\n";
                return false;
            }
            options.named.emplace_back(arg, args[++i]);
        } else if (listed(flags, arg)) {
            options.named.emplace_back(arg, "");
        } else {
            // An option listed neither as valued nor as a flag stops all parsing with an error,
            // and the options collected so far stay in `options`.
            err << "quillon-cli: unknown option " << arg << "\n";
            return false;
        }
    }
    return true;
}

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    // Skips the program name, so a bare invocation leaves args empty and prints the usage.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path folder = ExecutableFolder();
    // --folder is recognised only as the very first argument. Anywhere later it is passed on to
    // the command.
    if (args.size() >= 2 && args[0] == "--folder") {
        // Made absolute once: the operations change no working folder, yet every path they hand
        // back or compare is then whole.
        std::error_code error;
        folder = std::filesystem::absolute(args[1], error);
        // If the path cannot be made absolute, the folder falls back to the text exactly as given.
        if (error)
            folder = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        PrintUsage(err);
        return kUsage;
    }
    const auto command = Commands().find(args[0]);
    if (command == Commands().end()) {
        err << "quillon-cli: unknown command " << args[0] << "\n";
        PrintUsage(err);
        return kUsage;
    }
    // The last field records whether standard error is a terminal. The arguments handed on exclude
    // the command name.
    Invocation call { folder, std::vector<std::string>(args.begin() + 1, args.end()), out, err,
        ::isatty(STDERR_FILENO) == 1 };
    return command->second(call);
}

} // namespace quillon::cli
