#pragma once
// quillon-cli: the core's operations from the command line. Output is one record per line,
// fields separated by one TAB, bytes of titles and names written as they are.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace quillon::cli {

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

struct Invocation {
    std::filesystem::path folder; // the program folder
    std::vector<std::string> args; // after the command name, options removed
    std::ostream& out;
    std::ostream& err;
    bool progress = false; // standard error is a terminal
};

// The arguments of one command, with its options taken out.
struct Options {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> named; // "--letter" -> "A"; flags -> ""
    bool Has(const std::string& name) const;
    std::string Get(const std::string& name) const;
};

// Splits `args`; `valued` lists the options that take a value. False (and a message on `err`)
// for an unknown option or a missing value.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& valued,
    const std::vector<std::string>& flags, Options& options, std::ostream& err);

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err);

// The commands.
int CmdRarList(Invocation& call);
int CmdPeekArticle(Invocation& call);
int CmdUnzip(Invocation& call);
int CmdFormatSize(Invocation& call);
int CmdFormatAge(Invocation& call);
int CmdCategories(Invocation& call);
int CmdShow(Invocation& call);
int CmdSearch(Invocation& call);
int CmdNzb(Invocation& call);
int CmdNfo(Invocation& call);
int CmdAdmin(Invocation& call);
int CmdPeek(Invocation& call);
int CmdPeekId(Invocation& call);
int CmdFiles(Invocation& call);
int CmdCustomNzb(Invocation& call);
int CmdFileKind(Invocation& call);
int CmdTitleFromName(Invocation& call);

} // namespace quillon::cli
