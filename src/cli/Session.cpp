#include "cli/Session.h"

#include "app/ServerClock.h"
#include "base/Config.h"
#include "base/IniFiles.h"
#include "filter/TitleFilters.h"
#include "service/CurlEngine.h"

#include <strings.h>

#include <ostream>

namespace quillon::cli {

// The window's side of a load: nothing to draw, progress to standard error when asked.
class Session::View final : public IndexView {
public:
    explicit View(Invocation& call)
        : call_(call)
    {
    }
    void BeginCategoryLoad() override { }
    void BeginLetterLoad(int) override { }
    void ShowStatus(IndexStatus status, char) override
    {
        if (call_.progress && status == IndexStatus::BaseRefresh)
            call_.err << "refreshing the base index\n";
    }
    void HideFiles() override { }
    void FillApplied() override { }
    void EnableLetters(const LetterSet&) override { }
    void EndLoad() override { }
    void SelectGroupOption() override { }

private:
    Invocation& call_;
};

namespace {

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
        if (*expected > 0)
            call.err << "\r" << (*received * 100 / *expected) << "%" << std::flush;
    };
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
    , context { runtime, ConfiguredServiceHost(store.ControlIni()), ConfiguredInstallationKey(store.ControlIni()),
        store }
    , view_(std::make_unique<View>(invocation))
    , index_(std::make_unique<ServiceIndex>(context))
{
    store.CreateFolders();
    state.ServiceHost = context.host;
    state.InstallationKey = context.installationKey;
    state.ControlIniPath = store.ControlIni().string();
    loader_ = std::make_unique<CategoryLoader>(
        IndexParts { runtime, *index_, store, state, categories, files, posters, *view_ });
    loader_->fillPumpEvery = 1 << 20;
    loader_->letterPumpEvery = 1 << 20;
    loader_->serverSeconds = [this] {
        if (const auto server = ParseServerTime(state.ServerTime))
            return static_cast<long long>(server->at.time_since_epoch().count());
        return static_cast<long long>(LocalWallClock(*runtime.clock).time_since_epoch().count());
    };
    loader_->titleFilter = [this]() -> std::function<bool(std::string_view)> {
        if (!TFilterStateChecked(store.ControlIni()))
            return {};
        RefreshTitleFilterText(state, store);
        auto filters = std::make_shared<TitleFilterSet>(state.TitleFilterText);
        return [filters](std::string_view title) { return filters->IsTitleFiltered(title); };
    };
}

Session::~Session() = default;

bool Session::LoadCategories()
{
    const std::string reply = GetGroupsXml(context);
    if (reply.find("\r\n") == std::string::npos) {
        call.err << "quillon-cli: the service at " << context.host << " sent no category list\n";
        return false;
    }
    categories.Parse(reply, false);
    state.ServerTime = GetServerTime(context);
    return true;
}

std::optional<std::size_t> Session::FindCategory(std::string_view name) const
{
    if (const auto row = categories.FindByText(name))
        return row;
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories.row(i).record->RemoteName == name)
            return i;
    return std::nullopt;
}

bool Session::Choose(std::size_t row)
{
    categories.Select(row);
    if (!loader_->ChooseCategory()) {
        call.err << "quillon-cli: the category could not be loaded\n";
        return false;
    }
    return true;
}

void Session::PrintRows() const
{
    for (std::size_t row = 0; row < files.RowCount(); ++row) {
        const clsNzbListItems item = files.Item(row);
        call.out << files.Title(row) << '\t' << files.CellText(row, FilesColumn::Size) << '\t'
                 << files.CellText(row, FilesColumn::Age) << '\t' << (files.Record(row).hasNfo ? '1' : '0') << '\t'
                 << item.RemoteId << '\t' << item.RemotePostId << '\t' << item.RemoteGroupName << '\t'
                 << item.PosterName << '\n';
    }
}

} // namespace quillon::cli
