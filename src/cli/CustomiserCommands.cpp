// Commands of the post customiser and the title rename window: a post's files, a custom NZB of
// some of them, the file-kind rule and the title a file name gives.
#include "cli/Session.h"

#include "nzb/Customiser.h"
#include "nzb/ExternalPrograms.h"
#include "nzb/FileKind.h"
#include "nzb/RandomSequence.h"
#include "nzb/TitleRename.h"

#include <cctype>
#include <charconv>
#include <ostream>

namespace quillon::cli {
namespace {

// Maps "#" to 0 and a single letter of either case to its place in the alphabet counted from 1.
// For example, "b" gives 'B' - 'A' + 1 = 2. Any other text, such as "AB" or an empty string, gives
// nothing.
std::optional<int> LetterButton(const std::string& letter)
{
    if (letter == "#")
        return 0;
    if (letter.size() == 1 && std::isalpha(static_cast<unsigned char>(letter[0])))
        return std::toupper(static_cast<unsigned char>(letter[0])) - 'A' + 1;
    return std::nullopt;
}

// The post with `remoteId` in the category's list (or its letter view), as "View Files" takes it
// from the main list; nothing (and a message) when there is none.
std::optional<CustomiserPost> ListedPost(
    Session& session, const std::string& category, const std::string& remoteId, const std::optional<int>& letter)
{
    // The categories must be loaded before FindCategory can match the name, so a failed load ends
    // the lookup here.
    if (!session.LoadCategories())
        return std::nullopt;
    const auto row = session.FindCategory(category);
    if (!row) {
        session.call.err << "quillon-cli: unknown category " << category << "\n";
        return std::nullopt;
    }
    // The letter view is switched to only after the category is chosen, so it works on that
    // category's list.
    if (!session.Choose(*row))
        return std::nullopt;
    if (letter)
        session.Main().ShowLetter(*letter);
    // This is a linear scan over the rows Files() holds after the optional letter view, so a post
    // outside that letter is not found. The first row with a matching RemoteId wins, and its title
    // comes from the same row.
    for (std::size_t listRow = 0; listRow < session.Main().Files().RowCount(); ++listRow) {
        const clsNzbListItems item = session.Main().Files().Item(listRow);
        if (item.RemoteId == remoteId)
            return CustomiserPostOf(item, std::string(session.Main().Files().Title(listRow)));
    }
    session.call.err << "quillon-cli: no post " << remoteId << " in " << category << "\n";
    return std::nullopt;
}

// The customiser filled for the post named by the first two positional arguments.
bool ShowPost(Session& session, const Options& options, PostCustomiser& customiser, CustomiserPost& post)
{
    // An invalid --letter would give nothing here and leave the full list. Both callers run
    // LetterValid before this, so that case does not reach here.
    const std::optional<int> letter
        = options.Has("--letter") ? LetterButton(options.Get("--letter")) : std::optional<int>();
    // This needs at least two positional arguments. CmdFiles demands exactly two and CmdCustomNzb
    // at least three before calling.
    std::optional<CustomiserPost> listed = ListedPost(session, options.positional[0], options.positional[1], letter);
    if (!listed)
        return false;
    // The post is moved into the caller's object, so it outlives this call for the listing and the
    // later export.
    post = std::move(*listed);
    // FillListView builds the customiser's rows for the post from the session's context. When it
    // fails, the fixed kFileListError text goes to standard error.
    if (!FillListView(customiser, session.Context(), post)) {
        session.call.err << kFileListError << "\n";
        return false;
    }
    return true;
}

bool LetterValid(const Options& options)
{
    return !options.Has("--letter") || LetterButton(options.Get("--letter")).has_value();
}

// Parses the whole text as a decimal number with from_chars. A sign, leading spaces, trailing text
// such as "3x", an empty string, overflow and 0 are all rejected, because rows are numbered from
// 1.
std::optional<std::size_t> RowNumber(const std::string& text)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

} // namespace

// Prints one TAB-separated line per customiser row: the shown name, the icon id, the size column
// text, the raw size and the name. Five key/value lines about the post follow.
int CmdFiles(Invocation& call)
{
    Options options;
    // Any unknown option, a missing value, a count other than two positionals, or a --letter that
    // is neither "#" nor one letter gives the usage status.
    if (!ParseOptions(call.args, { "--letter" }, {}, options, call.err) || options.positional.size() != 2
        || !LetterValid(options)) {
        call.err << "usage: quillon-cli files CATEGORY REMOTEID [--letter X]\n";
        return kUsage;
    }
    Session session(call);
    PostCustomiser customiser;
    CustomiserPost post;
    // The reason for a failure (unknown category, missing post, unfilled file list) has already
    // been printed by ShowPost or ListedPost.
    if (!ShowPost(session, options, customiser, post))
        return kFailed;
    for (std::size_t row = 0; row < customiser.RowCount(); ++row) {
        const clsCustomListviewItem& item = customiser.Row(row);
        call.out << customiser.ShownName(row) << '\t' << item.iconid << '\t' << customiser.SizeColumnText(row) << '\t'
                 << item.Size << '\t' << item.name << '\n';
    }
    call.out << "poster\t" << customiser.PosterText() << "\ndate\t" << customiser.UsenetDateText() << "\ndata\t"
             << customiser.DataTotalText() << "\npar2\t" << customiser.Par2TotalText() << "\nkinds\t"
             << customiser.KindList() << '\n';
    return kOk;
}

int CmdCustomNzb(Invocation& call)
{
    Options options;
    // At least one ROW must follow CATEGORY and REMOTEID.
    if (!ParseOptions(call.args, { "--letter" }, { "--open" }, options, call.err) || options.positional.size() < 3
        || !LetterValid(options)) {
        call.err << "usage: quillon-cli custom-nzb CATEGORY REMOTEID ROW... [--letter X] [--open]\n";
        return kUsage;
    }
    std::vector<std::size_t> rows;
    // All rows are parsed before any Session is built, so a bad row number fails with the usage
    // status and no service work. A duplicate row just checks the same file twice.
    for (std::size_t i = 2; i < options.positional.size(); ++i) {
        const std::optional<std::size_t> row = RowNumber(options.positional[i]);
        if (!row) {
            call.err << "quillon-cli: not a row number: " << options.positional[i] << "\n";
            return kUsage;
        }
        rows.push_back(*row);
    }
    Session session(call);
    PostCustomiser customiser;
    CustomiserPost post;
    if (!ShowPost(session, options, customiser, post))
        return kFailed;
    for (std::size_t row : rows) {
        // Rows are 1-based, so RowCount itself is accepted and maps to index RowCount - 1. With 3
        // files, row 3 checks index 2 and row 4 fails. Rows already checked stay checked, but the
        // command stops before exporting.
        if (row > customiser.RowCount()) {
            call.err << "quillon-cli: the post has " << customiser.RowCount() << " files, no row " << row << "\n";
            return kFailed;
        }
        customiser.SetChecked(row - 1, true);
    }
    CustomNzbHooks hooks;
    // Critical texts from the export are written to standard error, one per line.
    hooks.critical = [&call](const std::string& text) { call.err << text << "\n"; };
    // The opener stays empty unless --open is given. It captures session by reference, which holds
    // because ExportCustomNzb runs inside this scope.
    std::function<void(const std::string&)> open;
    if (options.Has("--open"))
        open = [&session](const std::string& path) { OpenNzbFile(path, session.store.ControlIni()); };
    RandomSequence random;
    const std::string path = ExportCustomNzb(customiser, session.Context(), post, random, hooks, open);
    // An empty path is the export's sign that no document was written.
    if (path.empty()) {
        call.err << "quillon-cli: no custom NZB document was written\n";
        return kFailed;
    }
    call.out << path << "\n";
    return kOk;
}

// No session or service is needed: each name is printed with the icon number get_fileview_icon
// gives it.
int CmdFileKind(Invocation& call)
{
    if (call.args.empty()) {
        call.err << "usage: quillon-cli file-kind NAME...\n";
        return kUsage;
    }
    for (const std::string& name : call.args)
        call.out << name << '\t' << get_fileview_icon(name) << '\n';
    return kOk;
}

int CmdTitleFromName(Invocation& call)
{
    if (call.args.size() != 1) {
        call.err << "usage: quillon-cli title-from-name TEXT\n";
        return kUsage;
    }
    // A copy is handed on, so call.args keeps the text as typed whatever clean_resolved_name does
    // with its argument.
    std::string text = call.args[0];
    const std::string clean = clean_resolved_name(text);
    // Prints the cleaned name, then the title box text derived from that cleaned name, on two
    // lines.
    call.out << "clean\t" << clean << "\ntitle\t" << TitleBoxText(clean) << '\n';
    return kOk;
}

} // namespace quillon::cli
