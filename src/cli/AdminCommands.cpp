// The administrators' commands: the Admin menu's entries, the in-place title edit and the title
// pattern pass, against the service database. Each prints the queue rows it wrote (or the text
// it produced) and exits 1 with the reason when the database could not take them.
#include "cli/PollPeek.h"
#include "cli/Session.h"

#include "base/Log.h"
#include "filter/TitlePattern.h"
#include "index/AdminActions.h"
#include "index/ListActions.h"
#include "nzb/FileIndex.h"
#include "service/DatabaseAdminQueue.h"

#include <cctype>
#include <ostream>

namespace quillon::cli {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAdminUsage = "usage: quillon-cli admin delete CATEGORY REMOTEID... [--letter X]\n"
                                    "       quillon-cli admin ban CATEGORY REMOTEID [--letter X]\n"
                                    "       quillon-cli admin recreate CATEGORY\n"
                                    "       quillon-cli admin retitle CATEGORY REMOTEID TITLE [--letter X]\n"
                                    "       quillon-cli admin strip CATEGORY PATTERN [--letter X]\n"
                                    "       quillon-cli admin file-index CATEGORY REMOTEID [--letter X]\n";

// How the command line peeks into one RAR volume for a file index: the peek session over the
// command line's socket loop (quiet, since the file index sets FileIndexRunning).
ArchivePeek CommandLineArchivePeek(Session& session)
{
    return PeekOverSocketLoop(session.state, session.store);
}

// Passes actions on to the database and keeps their "Info" texts for printing.
class PrintedQueue final : public AdminQueue {
public:
    explicit PrintedQueue(AdminQueue& target)
        : target_(target)
    {
    }
    void AdminQueueAction(std::string_view action, std::string_view payload) override
    {
        infos_.push_back(QueueInfo(action, payload));
        target_.AdminQueueAction(action, payload);
    }
    void StorePostNfo(std::string_view table, std::string_view postId, std::string_view nfo) override
    {
        target_.StorePostNfo(table, postId, nfo);
    }
    const std::vector<std::string>& Infos() const { return infos_; }

private:
    AdminQueue& target_;
    std::vector<std::string> infos_;
};

// The main list's rows for the title pass; the command line's list is not kept sorted, so rows
// stay where they are.
class ListRows final : public TitleRows {
public:
    explicit ListRows(MainList& files)
        : files_(files)
    {
    }
    std::size_t Count() const override { return files_.RowCount(); }
    std::string Title(std::size_t row) const override { return std::string(files_.Title(row)); }
    void SetTitle(std::size_t row, std::string_view title) override
    {
        files_.SetTitle(row, std::string(title));
        changed.emplace_back(title);
    }
    std::string RemoteId(std::size_t row) const override { return files_.Item(row).RemoteId; }
    std::string RemoteGroupName(std::size_t row) const override { return files_.Item(row).RemoteGroupName; }
    std::string RemotePostId(std::size_t row) const override { return files_.Item(row).RemotePostId; }

    std::vector<std::string> changed; // the new titles, in the order the pass set them

private:
    MainList& files_;
};

std::optional<int> LetterIndex(const std::string& letter)
{
    if (letter == "#")
        return 0;
    if (letter.size() == 1 && std::isalpha(static_cast<unsigned char>(letter[0])))
        return std::toupper(static_cast<unsigned char>(letter[0])) - 'A' + 1;
    return std::nullopt;
}

// The category chosen (and, with --letter, that letter shown); its record, or nothing.
clsCats* ChooseCategory(Session& session, const std::string& name, const Options& options)
{
    if (!session.LoadCategories())
        return nullptr;
    const std::optional<std::size_t> row = session.FindCategory(name);
    if (!row) {
        session.call.err << "quillon-cli: unknown category " << name << "\n";
        return nullptr;
    }
    if (!session.Choose(*row))
        return nullptr;
    if (options.Has("--letter"))
        session.Main().ShowLetter(*LetterIndex(options.Get("--letter")));
    return &session.Main().Categories().record(*row);
}

std::optional<std::size_t> RowOfRemoteId(Session& session, const std::string& remoteId)
{
    for (std::size_t row = 0; row < session.Main().Files().RowCount(); ++row)
        if (session.Main().Files().Item(row).RemoteId == remoteId)
            return row;
    session.call.err << "quillon-cli: no post with RemoteId " << remoteId << " in the list\n";
    return std::nullopt;
}

// Waits for the database to take everything handed in; false (and the reason) when it did not.
bool Delivered(Session& session, DatabaseAdminQueue& database)
{
    const DatabaseQueueReport report = database.WaitUntilIdle(std::chrono::seconds(kAdminConnectTimeoutSeconds + 30));
    if (report.idle && report.lost == 0)
        return true;
    session.call.err << "quillon-cli: the administrators' database did not take the change: "
                     << (report.idle ? report.lastError : std::string("no answer")) << "\n";
    return false;
}

// Prints the queued rows once the database has them.
int Finish(Session& session, DatabaseAdminQueue& database, const PrintedQueue& printed, bool printRows)
{
    if (!Delivered(session, database))
        return kFailed;
    if (printRows)
        for (const std::string& info : printed.Infos())
            session.call.out << info << '\n';
    return kOk;
}

// The queue's own log lines would repeat the one-line reason: they are dropped while it runs.
class QuietLog {
public:
    QuietLog()
        : previous_(SetLogSink([](std::string_view) {}))
    {
    }
    ~QuietLog() { SetLogSink(previous_); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    LogSink previous_;
};

int FileIndexCommand(
    Session& session, clsCats&, const std::string& remoteId, AdminQueue& queue, DatabaseAdminQueue& database)
{
    const ArchivePeek peek = CommandLineArchivePeek(session);
    const std::optional<std::size_t> row = RowOfRemoteId(session, remoteId);
    if (!row)
        return kFailed;
    const FileIndexPost post { session.Main().Files().Item(*row), std::string(session.Main().Files().Title(*row)) };
    const FetchNzbFunction fetch = session.Main().NzbFetcher();
    const std::optional<FileIndexOutcome> outcome
        = CreateFileIndex(post, fetch, peek, queue, session.state, session.runtime);
    if (!outcome) {
        session.call.err << "quillon-cli: the post's NZB could not be fetched\n";
        return kFailed;
    }
    if (!Delivered(session, database))
        return kFailed;
    session.call.out << outcome->text;
    return kOk;
}

struct AdminCall {
    std::string verb;
    Options options;
};

// How many positional arguments each verb takes after CATEGORY (-1: one or more).
int ExpectedArguments(const std::string& verb)
{
    if (verb == "delete")
        return -1;
    if (verb == "ban")
        return 1;
    if (verb == "recreate")
        return 0;
    if (verb == "retitle")
        return 2;
    if (verb == "strip" || verb == "file-index")
        return 1;
    return -2;
}

bool ParseAdmin(Invocation& call, AdminCall& admin)
{
    if (call.args.empty())
        return false;
    admin.verb = call.args[0];
    const std::vector<std::string> rest(call.args.begin() + 1, call.args.end());
    if (!ParseOptions(rest, { "--letter" }, {}, admin.options, call.err))
        return false;
    const int expected = ExpectedArguments(admin.verb);
    const auto& positional = admin.options.positional;
    if (expected == -2 || positional.empty())
        return false;
    if (expected == -1 ? positional.size() < 2 : positional.size() != static_cast<std::size_t>(expected) + 1)
        return false;
    if (admin.options.Has("--letter") && (admin.verb == "recreate" || !LetterIndex(admin.options.Get("--letter"))))
        return false;
    return true;
}

} // namespace

int CmdAdmin(Invocation& call)
{
    AdminCall admin;
    if (!ParseAdmin(call, admin)) {
        call.err << kAdminUsage;
        return kUsage;
    }
    const std::vector<std::string>& args = admin.options.positional;
    Session session(call);
    clsCats* chosen = ChooseCategory(session, args[0], admin.options);
    if (!chosen)
        return kFailed;

    const QuietLog quiet;
    DatabaseAdminQueue database({ ConfiguredAdminConnection(session.store.ControlIni(), session.Context().host) });
    PrintedQueue queue(database);

    if (admin.verb == "delete") {
        std::vector<std::size_t> rows;
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::optional<std::size_t> row = RowOfRemoteId(session, args[i]);
            if (!row)
                return kFailed;
            rows.push_back(*row);
        }
        DeletePosts(session.Main().Files(), rows, chosen, queue, nullptr);
        return Finish(session, database, queue, true);
    }
    if (admin.verb == "ban") {
        const std::optional<std::size_t> row = RowOfRemoteId(session, args[1]);
        if (!row)
            return kFailed;
        DeleteAndBanPoster(session.Main().Files(), row, chosen, queue);
        return Finish(session, database, queue, true);
    }
    if (admin.verb == "recreate") {
        RecreateBaseFile(chosen, queue);
        return Finish(session, database, queue, true);
    }
    if (admin.verb == "retitle") {
        const std::optional<std::size_t> row = RowOfRemoteId(session, args[1]);
        if (!row)
            return kFailed;
        EndTitleEdit(session.Main().Files(), *row, args[2], chosen, queue, session.runtime);
        const int status = Finish(session, database, queue, false);
        if (status == kOk)
            call.out << session.Main().Files().Title(*row) << '\n';
        return status;
    }
    if (admin.verb == "file-index")
        return FileIndexCommand(session, *chosen, args[1], queue, database);
    // strip
    ListRows rows(session.Main().Files());
    StripTitlePattern(args[1], rows, queue, nullptr);
    const int status = Finish(session, database, queue, false);
    if (status == kOk)
        for (const std::string& title : rows.changed)
            call.out << title << '\n';
    return status;
}

} // namespace quillon::cli
