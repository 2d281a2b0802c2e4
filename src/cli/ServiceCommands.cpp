// Commands that talk to the service: the category list, a category's posts, searches, NZB and
// NFO files. Each runs the same steps as the window.
#include "cli/PollPeek.h"
#include "cli/Session.h"

#include "base/Clock.h"
#include "base/Config.h"
#include "base/FileStore.h"
#include "filter/LocalSearch.h"
#include "filter/PosterFilter.h"
#include "filter/SearchFlow.h"
#include "nzb/Customiser.h"
#include "nzb/Download.h"
#include "nzb/ExternalPrograms.h"
#include "nzb/RandomSequence.h"
#include "peek/PeekConnection.h"

#include <cctype>
#include <charconv>
#include <ostream>

namespace quillon::cli {
namespace {

// The category named on the command line, chosen; nothing (and a message) when unknown.
std::optional<std::size_t> ChooseNamed(Session& session, const std::string& name)
{
    // Loads the categories, matches the name, then chooses that row so the main list holds its
    // posts. Each step's failure ends here with nothing.
    if (!session.LoadCategories())
        return std::nullopt;
    const auto row = session.FindCategory(name);
    if (!row) {
        session.call.err << "quillon-cli: unknown category " << name << "\n";
        return std::nullopt;
    }
    if (!session.Choose(*row))
        return std::nullopt;
    return row;
}

// "#" gives 0 and a single letter of either case gives 1 to 26, so "z" gives 26. Anything else
// gives nothing.
std::optional<int> LetterIndex(const std::string& letter)
{
    if (letter == "#")
        return 0;
    if (letter.size() == 1 && std::isalpha(static_cast<unsigned char>(letter[0])))
        return std::toupper(static_cast<unsigned char>(letter[0])) - 'A' + 1;
    return std::nullopt;
}

// The column whose header is `name`; -1 for none.
int ColumnNamed(const std::string& name)
{
    // The match against kFilesHeaders is exact and case-sensitive, so "Size" finds its column but
    // "size" gives -1.
    for (int column = 0; column < kFilesColumns; ++column)
        if (name == kFilesHeaders[column])
            return column;
    return -1;
}

// An absent --letter is valid; a given one must be "#" or a single letter.
bool LetterOptionValid(const Options& options)
{
    return !options.Has("--letter") || LetterIndex(options.Get("--letter")).has_value();
}

// The category chosen and, with --letter, that letter's view shown.
bool ChooseListed(Session& session, const std::string& name, const Options& options)
{
    if (!ChooseNamed(session, name))
        return false;
    // The result of LetterIndex is dereferenced unchecked, so callers must have run
    // LetterOptionValid first, as CmdNzb, CmdNfo and CmdPeek do.
    if (options.Has("--letter"))
        session.Main().ShowLetter(*LetterIndex(options.Get("--letter")));
    return true;
}

// The rows of the main list whose RemoteId is `remoteId`; the first one.
std::optional<std::size_t> RowOfRemoteId(const MainList& files, const std::string& remoteId)
{
    // Searches the rows of the current view in order; with --letter, posts outside that letter are
    // not found.
    for (std::size_t row = 0; row < files.RowCount(); ++row)
        if (files.Item(row).RemoteId == remoteId)
            return row;
    return std::nullopt;
}

// The search box and list, as the command line has them.
class CliSearchWindow final : public SearchWindow {
public:
    // Stands in for the search window. The term and scope are fixed at construction, status and
    // box calls do nothing, and the results go into the main list. ShowServiceUnreachable only
    // raises the unreachable flag, which CmdSearch reads after RunSearch.
    CliSearchWindow(Session& session, std::string term, SearchOption option)
        : session_(session)
        , term_(std::move(term))
        , option_(option)
    {
    }
    std::string SearchBoxText() const override { return term_; }
    SearchOption SelectedOption() const override { return option_; }
    void PrepareForSearch() override { }
    void SendActivity(std::string_view text) override { SendDebugState(session_.Context(), text); }
    void ShowStatus(std::string_view) override { }
    void FillList(std::string_view results, std::string_view groupName) override
    {
        session_.Main().FillSearchResults(results, groupName);
    }
    // Sorting by age goes through the same column click that show --sort uses.
    void SortByAgeColumn() override { FilesColumnClick(session_.Main().Files(), session_.state, FilesColumn::Age); }
    // The value returned is the number of rows the main list now holds.
    std::size_t ShowList() override { return session_.Files().RowCount(); }
    void ClearSearchBox() override { }
    void ShowServiceUnreachable() override { unreachable = true; }
    bool unreachable = false;

private:
    Session& session_;
    std::string term_;
    SearchOption option_;
};

} // namespace

// Prints one line per category with its local name, total, remote list name, proper name and id,
// then a "total" line with the list's tag.
int CmdCategories(Invocation& call)
{
    if (!call.args.empty()) {
        call.err << "usage: quillon-cli categories\n";
        return kUsage;
    }
    Session session(call);
    if (!session.LoadCategories())
        return kFailed;
    const CategoryList& categories = session.Categories();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const clsCats& c = *categories.row(i).record;
        call.out << c.LocalName << '\t' << c.Total << '\t' << c.RemoteListName << '\t' << c.LocalNameProper << '\t'
                 << c.id << '\n';
    }
    call.out << "total\t" << categories.Tag() << '\n';
    return kOk;
}

int CmdShow(Invocation& call)
{
    Options options;
    // --desc is accepted only together with --sort, because it only changes the sort.
    if (!ParseOptions(call.args, { "--letter", "--poster", "--sort" }, { "--desc" }, options, call.err)
        || options.positional.size() != 1 || (options.Has("--desc") && !options.Has("--sort"))) {
        call.err << "usage: quillon-cli show CATEGORY [--letter X] [--poster NAME] [--sort COLUMN [--desc]]\n";
        return kUsage;
    }
    const std::optional<int> letter = options.Has("--letter") ? LetterIndex(options.Get("--letter")) : std::nullopt;
    const int column = options.Has("--sort") ? ColumnNamed(options.Get("--sort")) : -1;
    // A bad letter or column is rejected before any Session exists, so the service is not
    // contacted.
    if ((options.Has("--letter") && !letter) || (options.Has("--sort") && column < 0)) {
        call.err << "quillon-cli: --letter takes # or A..Z, --sort takes \"Nzb Name\", \"Size\", \"Age\" or \"Nfo\"\n";
        return kUsage;
    }
    Session session(call);
    const auto row = ChooseNamed(session, options.positional[0]);
    if (!row)
        return kFailed;
    // The steps run in a fixed order: letter view first, then the poster filter, then the sort,
    // and the rows are printed last.
    if (letter)
        session.Main().ShowLetter(*letter);
    if (options.Has("--poster"))
        session.Main().FilterByPoster(options.Get("--poster"));
    if (column >= 0) {
        // --desc is served by a second click on the same column header; for example, "--sort Size
        // --desc" clicks Size twice.
        const int clicks = options.Has("--desc") ? 2 : 1;
        for (int click = 0; click < clicks; ++click)
            FilesColumnClick(session.Main().Files(), session.state, static_cast<FilesColumn>(column));
    }
    session.PrintRows();
    return kOk;
}

int CmdSearch(Invocation& call)
{
    Options options;
    if (!ParseOptions(call.args, { "--group" }, {}, options, call.err) || options.positional.size() != 1) {
        call.err << "usage: quillon-cli search TERM [--group CATEGORY]\n";
        return kUsage;
    }
    const std::string& term = options.positional[0];
    Session session(call);
    std::optional<std::size_t> row;
    // With --group the search is limited to that chosen category. Without it the categories are
    // still loaded before a global search.
    if (options.Has("--group")) {
        row = ChooseNamed(session, options.Get("--group"));
        if (!row)
            return kFailed;
    } else if (!session.LoadCategories()) {
        return kFailed;
    }
    CliSearchWindow window(session, term, row ? SearchOption::Group : SearchOption::Global);
    session.Main().RunSearch(window);
    // Only ShowServiceUnreachable sets this flag, so any other empty result still prints (no) rows
    // and returns kOk.
    if (window.unreachable) {
        call.err << "quillon-cli: the service at " << session.state.ServiceHost << " could not be reached\n";
        return kFailed;
    }
    session.PrintRows();
    return kOk;
}

int CmdNzb(Invocation& call)
{
    Options options;
    if (!ParseOptions(call.args, { "--letter" }, { "--open" }, options, call.err) || options.positional.size() < 2
        || !LetterOptionValid(options)) {
        call.err << "usage: quillon-cli nzb CATEGORY REMOTEID... [--letter X] [--open]\n";
        return kUsage;
    }
    Session session(call);
    if (!ChooseListed(session, options.positional[0], options))
        return kFailed;
    // Each id must be in the current view, and the first missing one stops the command before any
    // fetch. Rows are passed 1-based, so the list's row 0 becomes 1. A repeated id is selected
    // twice.
    std::vector<SelectedRow> selection;
    for (std::size_t i = 1; i < options.positional.size(); ++i) {
        const auto row = RowOfRemoteId(session.Files(), options.positional[i]);
        if (!row) {
            call.err << "quillon-cli: no post " << options.positional[i] << " in " << options.positional[0] << "\n";
            return kFailed;
        }
        selection.push_back(
            { *row + 1, NzbPostOf(session.Files().Item(*row), std::string(session.Files().Title(*row))) });
    }
    // The title of the first selected post goes along as the current title.
    const std::string currentTitle = selection.front().post->title;
    const FetchNzbFunction fetch = session.Main().NzbFetcher();
    DownloadHooks hooks;
    hooks.inform = [&call](const std::string& text) { call.err << text << "\n"; };
    // --open tries OpenNzbFile first and falls back to OpenInWordPad when that reports false.
    if (options.Has("--open"))
        hooks.open = [&session](const std::string& path) {
            if (!OpenNzbFile(path, session.store.ControlIni()))
                OpenInWordPad(path, session.store.ControlIni());
        };
    RandomSequence random;
    const DownloadOutcome outcome = DownloadSelectedPosts(selection, currentTitle, fetch, session.store, random, hooks);
    // NothingFetched is blamed on the service only when it does not answer. Every other outcome
    // except Written gets the general message.
    if (outcome.result == DownloadResult::NothingFetched && !session.Main().ServiceAnswers()) {
        call.err << "quillon-cli: the service at " << session.state.ServiceHost << " could not be reached\n";
        return kFailed;
    }
    if (outcome.result != DownloadResult::Written) {
        call.err << "quillon-cli: no NZB document was written\n";
        return kFailed;
    }
    call.out << outcome.path << "\n";
    return kOk;
}

int CmdNfo(Invocation& call)
{
    Options options;
    if (!ParseOptions(call.args, { "--letter" }, {}, options, call.err) || options.positional.size() != 2
        || !LetterOptionValid(options)) {
        call.err << "usage: quillon-cli nfo CATEGORY REMOTEID [--letter X]\n";
        return kUsage;
    }
    const std::string& category = options.positional[0];
    const std::string& remoteId = options.positional[1];
    Session session(call);
    if (!ChooseListed(session, category, options))
        return kFailed;
    const MainList& files = session.Files();
    const auto row = RowOfRemoteId(files, remoteId);
    if (!row) {
        call.err << "quillon-cli: no post " << remoteId << " in " << category << "\n";
        return kFailed;
    }
    // The hasNfo check comes first, so no request is made for a post without an NFO.
    if (!files.Record(*row).hasNfo) {
        call.err << "quillon-cli: post " << remoteId << " has no NFO\n";
        return kFailed;
    }
    const MainSession::NfoFetch nfo = session.Main().FetchNfoOrSayWhy(*row, true); // the category is selected
    if (nfo.serviceUnreachable) {
        call.err << "quillon-cli: the service at " << session.state.ServiceHost << " could not be reached\n";
        return kFailed;
    }
    if (nfo.path.empty()) {
        call.err << "quillon-cli: the service sent no NFO\n";
        return kFailed;
    }
    call.out << nfo.path << "\n";
    return kOk;
}

namespace {

// The peek's result on the command line: a listing on standard output, anything else on
// standard error.
int PrintPeekResult(Invocation& call, const std::string& result)
{
    // IsPeekListing separates a listing from a failure text. The latter goes to standard error
    // with kFailed.
    if (!IsPeekListing(result)) {
        call.err << result << "\n";
        return kFailed;
    }
    call.out << result << "\n";
    return kOk;
}

} // namespace

int CmdPeek(Invocation& call)
{
    Options options;
    // fileNumber starts at 1. A --file that is not wholly an int ("2x", or an overflow) is set to
    // 0, and "0" or a negative number also fails the check below with the usage status.
    int fileNumber = 1;
    const bool parsed = ParseOptions(call.args, { "--letter", "--file" }, {}, options, call.err)
        && options.positional.size() == 2 && LetterOptionValid(options);
    // --file is read only when the rest parsed, so Get has a value to work on.
    if (parsed && options.Has("--file")) {
        const std::string text = options.Get("--file");
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fileNumber);
        if (error != std::errc() || end != text.data() + text.size())
            fileNumber = 0;
    }
    if (!parsed || fileNumber < 1) {
        call.err << "usage: quillon-cli peek CATEGORY REMOTEID [--file N] [--letter X]\n";
        return kUsage;
    }
    const std::string& category = options.positional[0];
    const std::string& remoteId = options.positional[1];
    Session session(call);
    if (!ChooseListed(session, category, options))
        return kFailed;
    const auto row = RowOfRemoteId(session.Main().Files(), remoteId);
    if (!row) {
        call.err << "quillon-cli: no post " << remoteId << " in " << category << "\n";
        return kFailed;
    }
    const NzbPost post = NzbPostOf(session.Main().Files().Item(*row), std::string(session.Main().Files().Title(*row)));
    const PostPeekOutcome peeked
        = PeekFileOfPost(session.Context(), post, fileNumber, PeekOverSocketLoop(session.state, session.store));
    // The step shows where the peek stopped, and only Fetched carries a result worth printing.
    switch (peeked.step) {
    case PostPeekStep::NoNzb:
        call.err << "quillon-cli: the service sent no NZB document\n";
        return kFailed;
    case PostPeekStep::NoFile:
        call.err << "quillon-cli: post " << remoteId << " has no file " << fileNumber << "\n";
        return kFailed;
    case PostPeekStep::NoSegment:
        call.err << "quillon-cli: file " << fileNumber << " has no first segment\n";
        return kFailed;
    case PostPeekStep::Fetched:
        break;
    }
    return PrintPeekResult(call, peeked.result);
}

int CmdPeekId(Invocation& call)
{
    Options options;
    // Takes exactly one non-empty MESSAGEID, with no options.
    if (!ParseOptions(call.args, {}, {}, options, call.err) || options.positional.size() != 1
        || options.positional[0].empty()) {
        call.err << "usage: quillon-cli peek-id MESSAGEID\n";
        return kUsage;
    }
    // No category, session or service list is needed. A fresh ProgramState and the folder's store
    // are enough to peek the given id, which passes through BracketedMessageId first.
    ProgramState state;
    const LocalStore store(call.folder);
    return PrintPeekResult(call, PeekOverSocketLoop(state, store)(BracketedMessageId(options.positional[0])));
}

} // namespace quillon::cli
