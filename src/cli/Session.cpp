/*
 * Runs the service commands from the command line by driving a MainSession with no window. The
 * constructor prepares the program folder, reads the service host and installation key into the
 * shared ProgramState, and builds the MainSession on references to this object's runtime, store,
 * state and View. Callers are expected to run LoadCategories first, then FindCategory and Choose,
 * then PrintRows. The View draws nothing: it prints a refresh notice when progress is asked for
 * and records an unreachable service, which Choose checks after each load.
 */
#include "cli/Session.h"

#include "base/Config.h"
#include "base/IniFiles.h"
#include "base/Numbers.h"
#include "service/CurlEngine.h"

#include <strings.h>

#include <ostream>

namespace quillon::cli {

// The window's side of a load: nothing to draw, progress to standard error when asked.
class Session::View final : public IndexView {
public:
    // Holds the invocation by reference, so it must outlive the view; its progress flag and error
    // stream are read at each status.
    explicit View(Invocation& call)
        : call_(call)
    {
    }
    void BeginCategoryLoad() override { }
    void BeginLetterLoad(int) override { }
    // Only two statuses matter here; every other status is ignored.
    void ShowStatus(IndexStatus status, char) override
    {
        if (call_.progress && status == IndexStatus::BaseRefresh)
            call_.err << "refreshing the base index\n";
        if (status == IndexStatus::ServiceUnreachable)
            unreachable = true;
    }
    // Choose clears this before each choice and reads it afterwards.
    bool unreachable = false;
    void HideFiles() override { }
    void FillApplied() override { }
    void EnableLetters(const LetterSet&) override { }
    void EndLoad() override { }
    void SelectGroupOption() override { }

private:
    Invocation& call_;
};

namespace {

// Without progress the default runtime is returned unchanged. The counters sit in shared pointers
// so that all three callbacks see the same values after this function returns; the invocation is
// captured by reference and must outlive the runtime.
Runtime CliRuntime(Invocation& call)
{
    Runtime runtime = DefaultRuntime();
    if (!call.progress)
        return runtime;
    auto expected = std::make_shared<std::size_t>(0);
    auto received = std::make_shared<std::size_t>(0);
    runtime.progress.start = [expected, received](std::size_t maximum) {
        *expected = maximum;
        *received = 0;
    };
    runtime.progress.advance = [&call, expected, received](std::size_t bytes) {
        *received += bytes;
        // Nothing is printed while no size is known; "\r" redraws the same line with the percent
        // ProgressPercent gives, e.g. for 500 of 2000 bytes.
        if (*expected > 0)
            call.err << "\r" << ProgressPercent(*received, *expected) << "%" << std::flush;
    };
    // Ends the percent line only if a sized transfer was shown, then clears the size so a second
    // reset prints nothing.
    runtime.progress.reset = [&call, expected] {
        if (*expected > 0)
            call.err << "\n";
        *expected = 0;
    };
    return runtime;
}

} // namespace

Session::Session(Invocation& invocation)
    : call(invocation)
    , store(invocation.folder)
    , runtime(CliRuntime(invocation))
    , view_(std::make_unique<View>(invocation))
{
    // The folders must exist before the control settings are read from them.
    store.CreateFolders();
    state.ServiceHost = ConfiguredServiceHost(store.ControlIni());
    state.InstallationKey = ConfiguredInstallationKey(store.ControlIni());
    state.ControlIniPath = store.ControlIni().string();
    // Built last, once state is filled and the view exists, since it keeps references to them.
    // Being declared after view_, main_ is destroyed first.
    main_ = std::make_unique<MainSession>(MainSessionParts { runtime, store, state, *view_ });
    // Nobody waits for window events here: the fills run through in one go.
    main_->Loader().fillPumpEvery = 1 << 20;
    main_->Loader().letterPumpEvery = 1 << 20;
}

Session::~Session() = default;

bool Session::LoadCategories()
{
    // The server time is fetched only after a list has arrived.
    if (!main_->LoadCategoryList(false, false)) {
        call.err << "quillon-cli: the service at " << state.ServiceHost << " sent no category list\n";
        return false;
    }
    state.ServerTime = GetServerTime(Context());
    return true;
}

// The text lookup is tried first; the fallback compares RemoteName exactly, letter case included,
// and the first matching row wins.
std::optional<std::size_t> Session::FindCategory(std::string_view name) const
{
    const CategoryList& categories = Categories();
    if (const auto row = categories.FindByText(name))
        return row;
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories.row(i).record->RemoteName == name)
            return i;
    return std::nullopt;
}

bool Session::Choose(std::size_t row)
{
    // ChooseCategory loads whichever row is selected, so the selection must come first.
    main_->Categories().Select(row);
    // Otherwise an earlier choice's unreachable report would fail this one.
    view_->unreachable = false;
    if (!main_->ChooseCategory()) {
        call.err << "quillon-cli: the category could not be loaded\n";
        return false;
    }
    // A load can report success while the view saw an unreachable service; that case is treated as
    // a failure.
    if (view_->unreachable) {
        call.err << "quillon-cli: the service at " << state.ServiceHost << " could not be reached\n";
        return false;
    }
    return true;
}

// Prints eight tab-separated fields per row, in list order, with the NFO flag written as 1 or 0.
void Session::PrintRows() const
{
    const MainList& files = Files();
    for (std::size_t row = 0; row < files.RowCount(); ++row) {
        const clsNzbListItems item = files.Item(row);
        call.out << files.Title(row) << '\t' << files.CellText(row, FilesColumn::Size) << '\t'
                 << files.CellText(row, FilesColumn::Age) << '\t' << (files.Record(row).hasNfo ? '1' : '0') << '\t'
                 << item.RemoteId << '\t' << item.RemotePostId << '\t' << item.RemoteGroupName << '\t'
                 << item.PosterName << '\n';
    }
}

} // namespace quillon::cli
