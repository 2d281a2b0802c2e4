#pragma once
// The main window: the category list, the main list, the letter and word bars, the search row,
// the status bar and the six window timers. Its load handler runs the start-up sequence and its
// close handler the shutdown sequence (app/StartUp.h). The controls are the window's own: its
// parts (MainIndex, MainFilterActions, MainNzbActions) are handed the ones they work with
// (app/ui/MainControls.h), and everyone else finds a control by its object name, which is the
// name the program uses for it.
#include "app/ProgramShell.h"
#include "app/StartUp.h"
#include "app/StatusTexts.h"
#include "app/ui/Icons.h"
#include "app/ui/WindowTimer.h"
#include "app/ui/frmAdds.h"
#include "base/LocalStore.h"
#include "base/ProgramState.h"
#include "base/Runtime.h"
#include "peek/PeekConnection.h"
#include "service/Service.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTreeView;
class QTreeWidget;

namespace quillon {

class frmMain;
class MainIndex;

// Where the "Nntp Providers" entry sends the user: an advertiser's click-through page.
inline constexpr std::string_view kNntpProviderAddress = "http://www.example.com/usenet-providers";

// The steps of the main window that other parts of the program fill in. Each has a simple
// default (MainHooks.cpp); tests replace them to watch the order of events.
struct MainWindowHooks {
    std::function<void(frmMain&, bool updateMode)> loadCategoryList; // category list fill / refresh
    std::function<void(frmMain&)> saveCategorySnapshot; // shutdown
    std::function<void(frmMain&)> loadClipboard; // start-up, when cBoard.txt exists
    std::function<void(frmMain&)> saveClipboard; // shutdown
    std::function<void(frmMain&)> showTitleFilters; // Preferences > Hide Filters
    std::function<void(frmMain&)> showNzbHandler; // Preferences > Nzb Handler
    std::function<void(frmMain&)> loadDownloadWindow; // Preferences > Display Downloads
    std::function<void(frmMain&)> posterFilterTick; // tmrPosterFilter
    std::function<void(frmMain&)> showClipboard; // double click on lblClipboard
    std::function<void(std::string_view address)> openDocument; // the shell's default action
    std::function<void(frmMain&, const std::string& path)> openTextFile; // an NFO file: the text viewer
};

MainWindowHooks DefaultMainWindowHooks();

struct MainWindowOptions {
    MainWindowHooks hooks = DefaultMainWindowHooks();
    TickSource ticks = TickSource::Window;
    std::string osName; // empty: the name of this machine
};

class frmMain : public QMainWindow, private MainWindowSteps, private StatusView {
    Q_OBJECT
public:
    frmMain(ProgramState& state, LocalStore store, Runtime runtime, ProgramShell& shell, MainWindowOptions options = {},
        QWidget* parent = nullptr);
    ~frmMain() override;

    // The load handler: the start-up sequence. False when the program ends before the window
    // is shown.
    bool Load();

    ProgramState& State() { return state_; }
    const LocalStore& Store() const { return store_; }
    const Runtime& RuntimeRef() const { return runtime_; }
    ProgramShell& Shell() { return shell_; }
    ServiceContext Context() const;
    // The archive peek of one article, for the customiser's "Rar Peek" and Create File Index.
    const MessagePeek& RarPeek() const { return rarPeek_; }
    void SendReport(std::string_view text);

    // Status bar (the setters, the total label, the clipboard label, the progress bar).
    StatusBarUpdates& Status() { return status_; }
    void ShowGrandTotal(const std::string& grandTotal);
    std::string GrandTotal() const; // the category list's, as last shown
    void ShowClipboardCount();
    void StartProgress(std::size_t maximum); // before a download: value 0, maximum in bytes

    // tmrUpdate's counter; choosing a category resets it.
    CategoryRefreshCounter& RefreshCounter() { return refreshCounter_; }
    bool IsAdministrator() const { return isAdministrator_; }
    const MainWindowHooks& Hooks() const { return hooks_; }
    // The category list, the main list and their events.
    MainIndex& Index() { return *index_; }
    const ImageList& Images() const { return *imglistFiles; }
    frmAdds* Adverts() const { return adds_; }
    void SetAdvertsEnabled(bool on); // Preferences > Enable Adds

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Making the window's controls and laying them out.
    void BuildMenus();
    void BuildLists();
    void BuildBars();
    void BuildStatusBar();
    void BuildTimers(TickSource ticks);
    void LayOut();
    void ConnectEvents();

    // Menu and timer handlers.
    void OnPreferences(int index);
    void OnHelpTopics();
    void OnServerTick();
    void OnUpdateTick();
    void OnAddsPosTick();

    // MainWindowSteps.
    void CentreOnScreen() override;
    void SetUpControls(bool enableAdds) override;
    void LoadClipboard(bool fileExists) override;
    void ApplyTitleFilterState(bool checked) override;
    void LoadCategoryList(bool updateMode) override;
    void SetManualTitleEditing() override;
    void ApplyAdministratorRights() override;
    void AllowMultipleSelection() override;
    void LoadAdverts() override;
    void ShowWindow() override;
    void ClearCategorySelection() override;
    void StartTimers() override;
    std::size_t CategoryRowCount() const override;
    void StopUpdateTimer() override;
    void SaveCategorySnapshot() override;
    void SaveClipboard() override;
    void UnloadAdverts() override;

    // StatusView.
    std::string StatusText() const override;
    void ShowStatusText(std::string_view text) override;
    void SetDotTimer(DotTimer timer, bool running) override;
    std::optional<std::string> SelectedCategoryTotal() const override;
    std::size_t FileRowCount() const override;

    // What SetUpControls does, in this order.
    void CreateLetterButtons();
    void SetUpColumnHeaders();
    void LoadImages();
    void SetUpWordBarButtons();

    // Controls, by the names the program uses (also their object names). The window's parts
    // get theirs through MainControls.h.
    QTreeWidget* lvCats = nullptr;
    QTreeView* lvFiles = nullptr;
    QTreeView* lvFilesDummy = nullptr;
    std::vector<QPushButton*> cmdAtoZ; // 0 "#", 1..26 "A".."Z"
    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdSearch = nullptr;
    std::array<QRadioButton*, 2> lblSearchOption {}; // 0 "Group", 1 "Global"
    QComboBox* cboPoster = nullptr;
    QCheckBox* chkSubsSample = nullptr;
    QCheckBox* chkRange = nullptr;
    QLabel* lblWord = nullptr;
    QWidget* picFilterButtonsHolder = nullptr;
    std::vector<QPushButton*> cmdUserFilter; // 0 "Apply", 1 "Undo", 2 "Edit"
    QStatusBar* StatusBar1 = nullptr;
    QWidget* picStatusText = nullptr;
    QLabel* lblStatusText = nullptr;
    QWidget* picProgressbar = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QWidget* picTotalNzbs = nullptr;
    QLabel* lblTotalNzbs = nullptr;
    QWidget* picFreeSpace = nullptr;
    QLabel* lblClipboard = nullptr;
    ImageList* imglistFiles = nullptr;
    WindowTimer* tmrServer = nullptr;
    WindowTimer* tmrUpdate = nullptr;
    WindowTimer* tmrDots = nullptr;
    WindowTimer* tmrFilterDots = nullptr;
    WindowTimer* tmrPosterFilter = nullptr;
    WindowTimer* tmrAddsPos = nullptr;

    // Menus.
    QMenu* mnuFile = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuPreferences = nullptr;
    std::array<QAction*, 5> mnuprefs {};
    QMenu* mnuNntpProviders = nullptr;
    QAction* mnuNntpProvider = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpTopics = nullptr;
    QMenu* mnutmp = nullptr; // pop-up menu of lvFiles
    QAction* mnuNzbViewFiles = nullptr;
    QMenu* mnuNzbActionsParent = nullptr;
    QAction* mnuNzbActions = nullptr;
    QMenu* mnuSpam = nullptr;
    QAction* mnuReport = nullptr;
    QMenu* mnuNzbClipBoard = nullptr;
    std::array<QAction*, 3> mnuClipboardActions {};
    QMenu* mnuAdmin = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuDeleteAndBanPoster = nullptr;
    QAction* mnuCreateFileIndex = nullptr;
    QAction* mnuRecreateBaseFile = nullptr;

    ProgramState& state_;
    LocalStore store_;
    Runtime runtime_;
    MessagePeek rarPeek_;
    ProgramShell& shell_;
    MainWindowHooks hooks_;
    std::string osName_;
    Session session_;
    StatusBarUpdates status_;
    CategoryRefreshCounter refreshCounter_;
    QWidget* picAtoZ_ = nullptr;
    QGridLayout* listsLayout_ = nullptr; // lvFiles over lvFilesDummy
    QWidget* addsSpace_ = nullptr; // where the advertising panel sits
    QPointer<frmAdds> adds_;
    bool isAdministrator_ = false;
    bool closed_ = false;
    std::unique_ptr<MainIndex> index_; // after everything it reaches, so it goes first
};

} // namespace quillon
