// What the user feels in the main window at a million rows: the real frmMain on Qt's offscreen
// platform against the stand-in service, timed from the click to the moment lvFiles' viewport
// has painted its first rows of the new content. Three clicks are measured:
//   - choosing a 1,000,000-post category whose base archive and update lines are already local
//     (the second choice, the one a user repeats);
//   - a column click ("Nzb Name", then Size);
//   - a local search for a term with some hundreds of hits.
// Each is set beside `wc -l` of the same index text, run as a child process right before the
// click (median of five runs):
//   x_wc_l          the click's wall time over wc -l's wall time (the figure with the target);
//   x_wc_l_cpu      the same in processor time (every thread of ours, wc's own), steadier on a
//                   busy machine;
//   longest_gap_ms  the longest stretch in which the window handled no events, seen by a 1 ms
//                   timer;
//   1_work_ms ... 4_paint_ms (and _cpu_ms)  where the time went: see PaintWatch::Phase.
// The stand-in answers the update count from an index built before the first click, as a
// database would, so its own file reading is not counted as the client's.
//
// The window is reached only through its construction and its controls' object names.
//
// Each measurement runs five times (--benchmark_repetitions overrides it): read the median rows.
#include "DataStore.h"
#include "Generator.h"
#include "Server.h"
#include "app/ProgramShell.h"
#include "app/ui/QtRuntime.h"
#include "app/ui/frmMain.h"
#include "base/LocalStore.h"
#include "base/ProgramState.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using namespace quillon;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr std::int64_t kPosts = 1'000'000;
// Two adjacent title words: a few hundred of the million generated titles hold them.
constexpr const char* kSearchTerm = "silver wolf";
constexpr int kWcRuns = 5;
constexpr int kWaitLimitMs = 120'000;

double MsBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---- the data and the programs ---------------------------------------------------------------

fs::path BenchFolder()
{
    return fs::temp_directory_path() / "quillon-window-bench";
}

// The stand-in's data: the first category holds a million posts, all of them in its update
// layer, so a choice of it fills the main list with a million rows. Kept between runs: the same
// options always give the same bytes.
fs::path DataFolder()
{
    const fs::path folder = BenchFolder() / "data";
    const fs::path ready = folder / "ready";
    if (fs::exists(ready))
        return folder;
    fs::remove_all(folder);
    standin::GenerateOptions options;
    options.categories = 3;
    options.bigPosts = kPosts;
    options.updates = kPosts;
    options.posts = 300;
    std::fprintf(stderr, "generating %lld posts in %s ...\n", static_cast<long long>(kPosts), folder.c_str());
    standin::Generate(folder, options);
    std::ofstream(ready) << "1\n";
    return folder;
}

// The update text the first category's choice shows: the index text every measurement is set
// beside.
fs::path IndexTextFile()
{
    standin::DataStore store(DataFolder());
    return store.CategoryFolder(store.Categories().at(0)) / "updates.txt";
}

std::size_t CountHits(const fs::path& file, std::string term)
{
    std::ifstream in(file, std::ios::binary);
    std::size_t hits = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t bar = line.find(":|");
        if (bar == std::string::npos)
            continue;
        std::string head = line.substr(0, bar + 1);
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        if (head.find(term) != std::string::npos)
            ++hits;
    }
    return hits;
}

double CpuMs(const rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double ProcessCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return CpuMs(usage);
}

struct Timing {
    double wallMs = 0;
    double cpuMs = 0; // processor time, user and system, of every thread
};

// One `wc -l FILE` child process, its output thrown away.
Timing WcLineCount(const fs::path& file)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "wc";
    std::string option = "-l";
    std::string path = file.string();
    char* argv[] = { program.data(), option.data(), path.data(), nullptr };
    const SteadyClock::time_point start = SteadyClock::now();
    pid_t child = 0;
    int status = -1;
    rusage usage {};
    if (posix_spawnp(&child, "wc", &actions, nullptr, argv, environ) == 0)
        wait4(child, &status, 0, &usage);
    const SteadyClock::time_point end = SteadyClock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0)
        return { -1, -1 };
    return { MsBetween(start, end), CpuMs(usage) };
}

// The median wall time and the median processor time of several runs.
Timing WcLineCountMedian(const fs::path& file)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < kWcRuns; ++i) {
        const Timing run = WcLineCount(file);
        wall.push_back(run.wallMs);
        cpu.push_back(run.cpuMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return { wall[wall.size() / 2], cpu[cpu.size() / 2] };
}

// The update count as a database answers it, from an index: the stand-in's own answer reads and
// splits the whole update file for each request, a cost of the stand-in, not of the client.
class UpdateCounts {
public:
    explicit UpdateCounts(const fs::path& dataFolder)
        : store_(dataFolder)
    {
    }

    std::string Count(const std::string& category, const std::string& lindex)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const standin::Category* found = store_.FindCategory(category);
        if (!found)
            return "0";
        std::vector<long long>& ids = ids_[found->name];
        if (ids.empty()) {
            std::ifstream in(store_.CategoryFolder(*found) / "updates.txt", std::ios::binary);
            for (std::string line; std::getline(in, line);)
                if (!line.empty())
                    ids.push_back(std::atoll(line.c_str()));
            std::sort(ids.begin(), ids.end());
        }
        const bool numeric
            = !lindex.empty() && std::all_of(lindex.begin(), lindex.end(), [](char c) { return c >= '0' && c <= '9'; });
        const long long after = numeric ? std::atoll(lindex.c_str()) : -1;
        return std::to_string(ids.end() - std::upper_bound(ids.begin(), ids.end(), after));
    }

private:
    std::mutex mutex_;
    standin::DataStore store_;
    std::map<std::string, std::vector<long long>> ids_;
};

// ---- the moment the list has painted new rows ------------------------------------------------

// Watches lvFiles: once its model has changed (a reset, a new layout, inserted rows), the first
// paint of its viewport that shows rows stops the clock, after the paint itself has run. A 1 ms
// timer meanwhile records the longest stretch in which no events were handled.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QTreeView& list)
        : list_(list)
    {
        list_.viewport()->installEventFilter(this);
        gapTimer_.setTimerType(Qt::PreciseTimer);
        gapTimer_.setInterval(1);
        QObject::connect(&gapTimer_, &QTimer::timeout, this, [this] { Tick(); });
    }
    ~PaintWatch() override { list_.viewport()->removeEventFilter(this); }

    // Call right before the click.
    void Arm()
    {
        changed_ = false;
        painted_ = false;
        longestGapMs_ = 0;
        rows_ = 0;
        marks_ = {};
        QAbstractItemModel* model = list_.model();
        const auto changing = [this] { Mark(Phase::ModelChanging); };
        const auto changed = [this] {
            Mark(Phase::ModelChanged);
            changed_ = true;
        };
        connections_ = {
            QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, this, changing),
            QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, changing),
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, changing),
            QObject::connect(model, &QAbstractItemModel::modelReset, this, changed),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, this, changed),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, this, changed),
        };
        startCpuMs_ = ProcessCpuMs();
        start_ = SteadyClock::now();
        lastTick_ = start_;
        gapTimer_.start();
    }

    // Lets events run until the new rows are painted; false when they never were.
    bool WaitForPaint()
    {
        QElapsedTimer waited;
        waited.start();
        while (!painted_ && waited.elapsed() < kWaitLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        Disarm();
        QCoreApplication::processEvents();
        return painted_;
    }

    Timing Elapsed() const { return { MsBetween(start_, paintedAt_), paintedCpuMs_ - startCpuMs_ }; }

    // Where the time went, from the click to the painted rows: the work before the model
    // changes (service requests, the fill, the sort or the search), the model's change with the
    // view's own reaction to it, the way to the paint (showing the list, layout, other events)
    // and the paint itself.
    enum class Phase { ModelChanging, ModelChanged, PaintBegins, Painted };
    static constexpr const char* kPhaseNames[] = { "1_work", "2_model", "3_to_paint", "4_paint" };
    Timing PhaseTime(Phase phase) const
    {
        const std::size_t index = static_cast<std::size_t>(phase);
        const Timing& end = marks_[index];
        const Timing begin = index == 0 ? Timing {} : marks_[index - 1];
        return { end.wallMs - begin.wallMs, end.cpuMs - begin.cpuMs };
    }
    double LongestGapMs() const { return longestGapMs_; }
    int RowsPainted() const { return rows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || inPaint_ || painted_ || !changed_ || list_.model()->rowCount() == 0)
            return false;
        // The paint runs first (the view's own handling, through the same filters), then the
        // time is read.
        Mark(Phase::PaintBegins);
        inPaint_ = true;
        QCoreApplication::sendEvent(watched, event);
        inPaint_ = false;
        paintedAt_ = SteadyClock::now();
        paintedCpuMs_ = ProcessCpuMs();
        Mark(Phase::Painted);
        painted_ = true;
        rows_ = list_.model()->rowCount();
        Tick(paintedAt_);
        gapTimer_.stop();
        return true;
    }

private:
    void Tick(SteadyClock::time_point now = SteadyClock::now())
    {
        if (painted_ && now != paintedAt_)
            return;
        longestGapMs_ = std::max(longestGapMs_, MsBetween(lastTick_, now));
        lastTick_ = now;
    }

    // The first time each phase ends, since the click (the last model change counts for the
    // model's phases: a refill may clear the list before it fills it).
    void Mark(Phase phase)
    {
        const std::size_t index = static_cast<std::size_t>(phase);
        const bool model = phase == Phase::ModelChanging || phase == Phase::ModelChanged;
        if (painted_ || (!model && marks_[index].wallMs > 0))
            return;
        marks_[index] = { MsBetween(start_, SteadyClock::now()), ProcessCpuMs() - startCpuMs_ };
    }

    void Disarm()
    {
        gapTimer_.stop();
        for (const QMetaObject::Connection& connection : connections_)
            QObject::disconnect(connection);
        connections_.clear();
    }

    QTreeView& list_;
    QTimer gapTimer_;
    std::vector<QMetaObject::Connection> connections_;
    SteadyClock::time_point start_;
    SteadyClock::time_point lastTick_;
    SteadyClock::time_point paintedAt_;
    double startCpuMs_ = 0;
    double paintedCpuMs_ = 0;
    std::array<Timing, 4> marks_ {};
    double longestGapMs_ = 0;
    bool changed_ = false;
    bool painted_ = false;
    bool inPaint_ = false;
    int rows_ = 0;
};

// ---- the window --------------------------------------------------------------------------

template <class Control> Control& Find(QObject& parent, const char* name)
{
    Control* control = parent.findChild<Control*>(name);
    if (!control) {
        std::fprintf(stderr, "no control named %s\n", name);
        std::exit(1);
    }
    return *control;
}

// The stand-in on loopback, a fresh program folder pointing at it, and the main window started
// in that folder as the loader starts it.
class Scene {
public:
    Scene()
        : dataFolder_(DataFolder())
        , indexText_(IndexTextFile())
        , programFolder_(BenchFolder() / "program")
        , server_(dataFolder_)
        , counts_(dataFolder_)
    {
        server_.RouteAny("/vantor/admin/GetSqlUpdateListCount.php", [this](const standin::Request& request) {
            return standin::Reply { counts_.Count(request.Param("cat"), request.Param("lindex")) };
        });
        counts_.Count(standin::DataStore(dataFolder_).Categories().at(0).RemoteName(), ""); // the index is built now
        if (server_.Start("127.0.0.1", 0) == 0) {
            std::fprintf(stderr, "the stand-in could not bind a loopback port\n");
            std::exit(1);
        }
        fs::remove_all(programFolder_);
        fs::create_directories(programFolder_);
        std::ofstream(programFolder_ / "Control.ini", std::ios::binary)
            << "[APPLICATION]\r\nServiceHost=" << server_.HostAndPort() << "\r\n";
        state_.CommandLine = "StartUp";
        MainWindowOptions options;
        options.ticks = TickSource::Manual;
        window_ = std::make_unique<frmMain>(state_, LocalStore(programFolder_), runtime_, shell_, std::move(options));
        if (!window_->Load()) {
            std::fprintf(stderr, "the main window did not start\n");
            std::exit(1);
        }
        window_->resize(1100, 720);
        QCoreApplication::processEvents();
        cats_ = &Find<QTreeWidget>(*window_, "lvCats");
        files_ = &Find<QTreeView>(*window_, "lvFiles");
        watch_ = std::make_unique<PaintWatch>(*files_);

        // The first choice downloads the base archive and the million update lines.
        const SteadyClock::time_point start = SteadyClock::now();
        if (!ClickCategory() || Rows() != kPosts) {
            std::fprintf(stderr, "the first choice showed %d rows\n", Rows());
            std::exit(1);
        }
        std::fprintf(stderr, "first choice (download included): %.0f ms\n", MsBetween(start, SteadyClock::now()));
    }

    ~Scene()
    {
        watch_.reset();
        window_.reset();
        server_.Stop();
    }

    const fs::path& IndexText() const { return indexText_; }
    PaintWatch& Watch() { return *watch_; }
    int Rows() const { return files_->model()->rowCount(); }
    // Update lists the stand-in has sent: the first choice fetches one, a repeated choice none.
    std::size_t UpdateListsSent() const { return server_.LogFor("/vantor/admin/GetSqlUpdateList.php").size(); }

    // A click on the first category; true once the new rows are painted.
    bool ClickCategory()
    {
        QTreeWidgetItem* item = cats_->topLevelItem(0);
        cats_->scrollToItem(item);
        const QPoint at = cats_->visualItemRect(item).center();
        watch_->Arm();
        QTest::mouseClick(cats_->viewport(), Qt::LeftButton, {}, at);
        return watch_->WaitForPaint();
    }

    // A click on lvFiles' header over the column captioned `caption`.
    bool ClickColumn(const QString& caption)
    {
        QHeaderView* header = files_->header();
        const int section = Section(caption);
        const QPoint at(header->sectionViewportPosition(section) + 4, header->height() / 2);
        watch_->Arm();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        return watch_->WaitForPaint();
    }

    // Types the term, as a user does (the button follows the box), before the clock starts.
    void TypeSearch(const QString& term)
    {
        QRadioButton* group = nullptr;
        for (QRadioButton* option : window_->findChildren<QRadioButton*>("lblSearchOption"))
            if (option->property("Index").toInt() == 0)
                group = option;
        if (group && !group->isChecked())
            QTest::mouseClick(group, Qt::LeftButton);
        QLineEdit& box = Find<QLineEdit>(*window_, "txtSearch");
        box.clear();
        QTest::keyClicks(&box, term);
        QCoreApplication::processEvents();
    }

    // A click on "Go" (the term typed before).
    bool ClickSearch()
    {
        QPushButton& go = Find<QPushButton>(*window_, "cmdSearch");
        if (!go.isEnabled())
            return false;
        watch_->Arm();
        QTest::mouseClick(&go, Qt::LeftButton);
        return watch_->WaitForPaint();
    }

private:
    int Section(const QString& caption) const
    {
        QAbstractItemModel* model = files_->model();
        for (int section = 0; section < model->columnCount(); ++section)
            if (model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString() == caption)
                return section;
        std::fprintf(stderr, "no column %s\n", qPrintable(caption));
        std::exit(1);
    }

    fs::path dataFolder_;
    fs::path indexText_;
    fs::path programFolder_;
    standin::Server server_;
    UpdateCounts counts_;
    ProgramState state_;
    MessageRecorder shell_;
    Runtime runtime_ = WindowRuntime();
    std::unique_ptr<frmMain> window_;
    QTreeWidget* cats_ = nullptr;
    QTreeView* files_ = nullptr;
    std::unique_ptr<PaintWatch> watch_;
};

std::unique_ptr<Scene>& SharedScene()
{
    static std::unique_ptr<Scene> scene;
    return scene;
}

Scene& TheScene()
{
    std::unique_ptr<Scene>& scene = SharedScene();
    if (!scene)
        scene = std::make_unique<Scene>();
    return *scene;
}

// The measured click's time, and its ratios to `wc -l` of the index text measured right before:
// in wall time (what the user waits for) and in processor time (steadier on a busy machine).
void Report(benchmark::State& state, Scene& scene, const Timing& ours, const Timing& wc)
{
    state.SetIterationTime(ours.wallMs / 1e3);
    state.counters["wc_l_ms"] = wc.wallMs;
    state.counters["x_wc_l"] = ours.wallMs / wc.wallMs;
    state.counters["cpu_ms"] = ours.cpuMs;
    state.counters["wc_l_cpu_ms"] = wc.cpuMs;
    state.counters["x_wc_l_cpu"] = ours.cpuMs / wc.cpuMs;
    state.counters["rows"] = scene.Watch().RowsPainted();
    state.counters["longest_gap_ms"] = scene.Watch().LongestGapMs();
    for (int phase = 0; phase < 4; ++phase) {
        const Timing spent = scene.Watch().PhaseTime(static_cast<PaintWatch::Phase>(phase));
        const std::string name = PaintWatch::kPhaseNames[phase];
        state.counters[name + "_ms"] = spent.wallMs;
        state.counters[name + "_cpu_ms"] = spent.cpuMs;
    }
}

// ---- the measurements ----------------------------------------------------------------------

void BM_ChooseCategory(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        const Timing wc = WcLineCountMedian(scene.IndexText());
        if (!scene.ClickCategory() || scene.Rows() != kPosts) {
            state.SkipWithError("the category's rows were not painted");
            return;
        }
        if (scene.UpdateListsSent() != 1) {
            state.SkipWithError("the repeated choice fetched the update lines again");
            return;
        }
        Report(state, scene, scene.Watch().Elapsed(), wc);
    }
}

// A column click that sorts: the other column is clicked first (not timed), so the measured
// click is always a full ascending sort from another order.
void BM_ColumnClick(benchmark::State& state, const char* column, const char* before)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        const Timing wc = WcLineCountMedian(scene.IndexText());
        if (!scene.ClickColumn(before)) {
            state.SkipWithError("the first column click painted nothing");
            return;
        }
        if (!scene.ClickColumn(column) || scene.Rows() != kPosts) {
            state.SkipWithError("the sorted rows were not painted");
            return;
        }
        Report(state, scene, scene.Watch().Elapsed(), wc);
    }
}
BENCHMARK(BM_ChooseCategory)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColumnClick, nzb_name, "Nzb Name", "Size")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColumnClick, size, "Size", "Nzb Name")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_LocalSearch(benchmark::State& state)
{
    Scene& scene = TheScene();
    static const std::size_t hits = CountHits(scene.IndexText(), kSearchTerm);
    for (auto _ : state) {
        const Timing wc = WcLineCountMedian(scene.IndexText());
        scene.TypeSearch(kSearchTerm);
        if (!scene.ClickSearch() || static_cast<std::size_t>(scene.Rows()) != hits) {
            state.SkipWithError("the search hits were not painted");
            return;
        }
        Report(state, scene, scene.Watch().Elapsed(), wc);
    }
}
BENCHMARK(BM_LocalSearch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The baseline on its own row.
void BM_WcL(benchmark::State& state)
{
    const fs::path file = IndexTextFile();
    for (auto _ : state) {
        const Timing run = WcLineCount(file);
        state.SetIterationTime(run.wallMs / 1e3);
        state.counters["cpu_ms"] = run.cpuMs;
    }
}
BENCHMARK(BM_WcL)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A window program without a display: Qt's offscreen platform unless told otherwise.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    // One click per repetition, five repetitions: the median row is the figure to read.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0)
            repetitionsGiven = true;
    if (!repetitionsGiven)
        arguments.push_back(repetitions.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SharedScene().reset(); // the window goes before the application
    return 0;
}
