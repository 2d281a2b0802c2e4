/*
 * Builds the main window's controls in code (menus, the category and post lists, letter and
 * word-bar buttons, status-bar panels and timers) and hands them to the parts that do the work.
 * MainIndex gets the lists, and the filter, NZB and administrator action objects each get their
 * own set of controls. Start-up and shutdown are the session's RunStartUp and RunShutdown, and
 * closeEvent makes sure the shutdown runs only once. Many steps call a hook from MainWindowOptions
 * and do nothing when that hook is unset. The timers are WindowTimers, so a window built with
 * manual ticks runs the same handlers through Fire.
 */
#include "app/ui/frmMain.h"

#include "app/OsName.h"
#include "app/ServerClock.h"
#include "app/ui/ListColumns.h"
#include "app/ui/MainAdminActions.h"
#include "app/ui/MainFilterActions.h"
#include "app/ui/MainIndex.h"
#include "app/ui/MainNzbActions.h"
#include "app/ui/frmAdds.h"
#include "app/ui/frmHelp.h"
#include "base/Config.h"
#include "base/IniFiles.h"
#include "index/ui/CategoryRows.h"
#include "nzb/Clipboard.h"
#include "peek/ui/frmRarPeeker.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace quillon {
namespace {

// The window never gets smaller than these sizes or its layout's minimum size hint, whichever is
// larger.
constexpr int kMinimumWidth = 800;
constexpr int kMinimumHeight = 560;

// The window's sizes are given in twips, as the program always had them: 15 to a pixel on a
// 96-dpi screen.
constexpr int Twips(int twips)
{
    // Integer division: 20 twips is 1 pixel, 1500 is 100 and 3600 is 240. Anything under 15 gives
    // 0, which is why the gaps are wrapped in std::max(1, ...).
    return twips / 15;
}

constexpr int kLetterGapTwips = 20;
constexpr int kAdminShorteningTwips = 800;

// Converts a UTF-8 view, which need not end in a null, to a QString.
QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Sets both names and returns the control, so a control can be created and named in one
// expression.
template <class Control> Control* Named(Control* control, const char* name, const QString& accessibleName)
{
    control->setObjectName(name);
    control->setAccessibleName(accessibleName);
    return control;
}

// A label that shows a value: assistive technology reads its text as its name, and its purpose
// as its description.
QLabel* ValueLabel(QLabel* label, const char* name, const QString& purpose)
{
    label->setObjectName(name);
    label->setAccessibleDescription(purpose);
    return label;
}

// The "Index" property gives a control its place in its group, since the letter buttons, search
// options, clipboard entries and preference entries each share one object name.
template <class Control> Control* Indexed(Control* control, int index)
{
    control->setProperty("Index", index);
    return control;
}

// The main list and its dummy are both built here, so the dummy matches the list it stands in for.
// Each starts with a ColumnsOnlyModel over FileColumns() and single-row selection.
QTreeView* MakeFileList(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* list = Named(new QTreeView(parent), name, accessibleName);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setIconSize(QSize(16, 16));
    list->setModel(new ColumnsOnlyModel(FileColumns(), list));
    list->header()->setStretchLastSection(false);
    return list;
}

} // namespace

frmMain::frmMain(ProgramState& state, LocalStore store, Runtime runtime, ProgramShell& shell, MainWindowOptions options,
    QWidget* parent)
    : QMainWindow(parent)
    , state_(state)
    , store_(std::move(store))
    , runtime_(std::move(runtime))
    , shell_(shell)
    , hooks_(std::move(options.hooks))
    , osName_(options.osName.empty() ? OsName(ThisMachineVersion()) : options.osName)
    , session_ { state_, store_, runtime_, shell_, *this, osName_ }
    , status_(*this, state_.StatusBaseText)
{
    setObjectName("frmMain");
    setWindowTitle(QString("Quillon - ") + kSiteName);
    setAccessibleName("Quillon");
    resize(1100, 720);

    imglistFiles = new ImageList(this);
    // The lists and bars are built before LayOut places them, and the timers before ConnectEvents
    // sets their onTick.
    BuildMenus();
    BuildLists();
    BuildBars();
    BuildStatusBar();
    BuildTimers(options.ticks);
    LayOut();
    // Smaller than this the letters, the search row and the lists overlap.
    const QSize laidOut = minimumSizeHint();
    // For example, a layout hint of 900 by 500 gives a minimum size of 900 by 560.
    setMinimumSize(std::max(kMinimumWidth, laidOut.width()), std::max(kMinimumHeight, laidOut.height()));
    ConnectEvents();
    // MainIndex is made only after all controls exist, because IndexControls hands it pointers to
    // them.
    index_ = std::make_unique<MainIndex>(*this,
        IndexControls { lvCats, lvFiles, lvFilesDummy, cmdAtoZ, txtSearch, lblSearchOption, cboPoster, chkSubsSample,
            lblStatusText, tmrDots, tmrFilterDots, tmrUpdate, mnuNzbViewFiles, mnutmp });

    // These progress callbacks capture this and drive ProgressBar1, so they must not be called
    // after the window is gone.
    runtime_.progress.start = [this](std::size_t maximum) { StartProgress(maximum); };
    runtime_.progress.advance = [this](std::size_t bytes) {
        // A value past the maximum is refused by the bar and simply not shown.
        const long long value = static_cast<long long>(ProgressBar1->value()) + static_cast<long long>(bytes);
        if (value <= ProgressBar1->maximum())
            ProgressBar1->setValue(static_cast<int>(value));
    };
    runtime_.progress.reset = [this] { ProgressBar1->setValue(0); };
    // A QPointer, so the tick finds null if the filter object has been deleted instead of using a
    // stale pointer.
    QPointer<MainFilterActions> filters = &ConnectFilterActions(*this,
        FilterControls { lvFiles, lvFilesDummy, cmdAtoZ, txtSearch, cmdSearch, lblSearchOption, cboPoster, chkRange,
            lblWord, cmdUserFilter, tmrPosterFilter, tmrUpdate });
    // A step set in the window's hooks (tests) comes first; the poster filter is the default.
    tmrPosterFilter->onTick = [this, filters] {
        if (hooks_.posterFilterTick)
            hooks_.posterFilterTick(*this);
        else if (filters)
            filters->RunPosterFilter();
    };
    ConnectNzbActions(*this, NzbControls { lvFiles, mnuNzbViewFiles, mnuNzbActions, mnuReport, mnuClipboardActions });
    // The archive peek uses the runtime's clock when one is given and the default clock otherwise,
    // as OnServerTick does.
    rarPeek_ = WindowRarPeek(state_, store_, runtime_.clock ? *runtime_.clock : DefaultClock());
    // The archive peek made just above is handed to the administrator actions as soon as they are
    // connected.
    ConnectAdminActions(*this,
        AdminControls { lvFiles, mnuDelete, mnuDeleteAndBanPoster, mnuRecreateBaseFile, mnuCreateFileIndex, tmrUpdate })
        .SetArchivePeek(rarPeek_);
}

frmMain::~frmMain()
{
    // The adverts panel is a tool window parented to this window; it is deleted here when it still
    // exists.
    if (adds_)
        delete adds_.data();
}

// ---- controls --------------------------------------------------------------------------------

void frmMain::BuildMenus()
{
    mnuFile = Named(menuBar()->addMenu("&File"), "mnuFile", "File");
    mnuExit = mnuFile->addAction("&Exit");
    mnuExit->setObjectName("mnuExit");

    mnuPreferences = Named(menuBar()->addMenu("&Preferences"), "mnuPreferences", "Preferences");
    const char* prefs[]
        = { "&Hide Filters", "&Nzb Handler", "&Enable Adds", "&Set Download Path", "&Display Downloads" };
    // Five entries share the object name "mnuprefs" and differ by Index: entry 2 is the checkable
    // adverts switch, and entries 3 and 4 are hidden.
    for (int i = 0; i < 5; ++i) {
        QAction* entry = Indexed(mnuPreferences->addAction(prefs[i]), i);
        entry->setObjectName("mnuprefs");
        mnuprefs[static_cast<std::size_t>(i)] = entry;
    }
    mnuprefs[2]->setCheckable(true);
    mnuprefs[2]->setChecked(true);
    mnuprefs[3]->setVisible(false);
    mnuprefs[4]->setVisible(false);

    mnuNntpProviders = Named(menuBar()->addMenu("&Nntp Providers"), "mnuNntpProviders", "Nntp Providers");
    mnuNntpProvider = mnuNntpProviders->addAction("Find A Usenet Provider");
    mnuNntpProvider->setObjectName("mnuNntpProvider");

    mnuHelp = Named(menuBar()->addMenu("&Help"), "mnuHelp", "Help");
    mnuHelpTopics = mnuHelp->addAction("H&elp Topics");
    mnuHelpTopics->setObjectName("mnuHelpTopics");

    // The right-click menu of the main list; it has no place in the menu bar.
    mnutmp = Named(new QMenu("mnutmp", this), "mnutmp", "Post actions");
    mnuNzbViewFiles = mnutmp->addAction("View Files");
    mnuNzbViewFiles->setObjectName("mnuNzbViewFiles");
    mnuNzbActionsParent = Named(mnutmp->addMenu("Nzb Actions"), "mnuNzbActionsParent", "Nzb Actions");
    mnuNzbActions = mnuNzbActionsParent->addAction("Download");
    mnuNzbActions->setObjectName("mnuNzbActions");
    mnuSpam = Named(mnutmp->addMenu("Spam"), "mnuSpam", "Spam");
    mnuReport = mnuSpam->addAction("Report");
    mnuReport->setObjectName("mnuReport");
    mnuNzbClipBoard = Named(mnutmp->addMenu("Nzb Clipboard"), "mnuNzbClipBoard", "Nzb Clipboard");
    const char* clipboard[] = { "Add To Clipboard", "Show Clipboard", "Clear Clipboard" };
    // The clipboard entries share one object name; Index 0 adds, 1 shows and 2 clears, which is
    // the order MainNzbActions relies on.
    for (int i = 0; i < 3; ++i) {
        QAction* entry = Indexed(mnuNzbClipBoard->addAction(clipboard[i]), i);
        entry->setObjectName("mnuClipboardActions");
        mnuClipboardActions[static_cast<std::size_t>(i)] = entry;
    }
    // Shown: it is the only way a post reaches the clipboard.
    mnuAdmin = Named(mnutmp->addMenu("Admin"), "mnuAdmin", "Admin");
    mnuDelete = mnuAdmin->addAction("Delete");
    mnuDelete->setObjectName("mnuDelete");
    mnuDeleteAndBanPoster = mnuAdmin->addAction("Delete And Ban Poster");
    mnuDeleteAndBanPoster->setObjectName("mnuDeleteAndBanPoster");
    mnuCreateFileIndex = mnuAdmin->addAction("Create File Index");
    mnuCreateFileIndex->setObjectName("mnuCreateFileIndex");
    mnuRecreateBaseFile = mnuAdmin->addAction("Recreate Base File");
    mnuRecreateBaseFile->setObjectName("mnuRecreateBaseFile");
}

void frmMain::BuildLists()
{
    lvCats = Named(new QTreeWidget(this), "lvCats", "Categories");
    lvCats->setRootIsDecorated(false);
    lvCats->setUniformRowHeights(true);
    lvCats->setAllColumnsShowFocus(true);
    lvCats->setIconSize(QSize(16, 16));
    lvCats->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No columns until SetUpColumnHeaders sets them from CategoryColumns().
    lvCats->setColumnCount(0);
    lvCats->header()->setStretchLastSection(false);

    lvFiles = MakeFileList(this, "lvFiles", "Posts");
    // A custom context menu, so ConnectEvents can set View Files for the current selection before
    // the menu pops up.
    lvFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    lvFilesDummy = MakeFileList(this, "lvFilesDummy", "Posts, refilling");
    // The dummy list only covers the main list while it is refilled.
    lvFilesDummy->setEnabled(true);
}

void frmMain::BuildBars()
{
    picAtoZ_ = Named(new QWidget(this), "picAtoZ", "Title letters");
    // Only "#" (Index 0) exists at this point; CreateLetterButtons adds the 26 letters later. It
    // starts disabled, and the letters copy its enabled state.
    auto* first = Indexed(Named(new QPushButton("#", picAtoZ_), "cmdAtoZ", "Titles starting with a digit or sign"), 0);
    first->setFixedWidth(28);
    first->setEnabled(false);
    cmdAtoZ.push_back(first);

    txtSearch = Named(new QLineEdit(this), "txtSearch", "Search text");
    cmdSearch = Named(new QPushButton("Go", this), "cmdSearch", "Search");
    lblSearchOption[0]
        = Indexed(Named(new QRadioButton("Group", this), "lblSearchOption", "Search the chosen group"), 0);
    lblSearchOption[1] = Indexed(Named(new QRadioButton("Global", this), "lblSearchOption", "Search all groups"), 1);
    // Global is the search option chosen at start.
    lblSearchOption[1]->setChecked(true);
    cboPoster = Named(new QComboBox(this), "cboPoster", "Filter by poster");
    // The first entry is the combo box's caption, not a poster.
    cboPoster->addItem(" Filter By Poster");
    cboPoster->setMinimumWidth(180);
    chkSubsSample = Named(new QCheckBox("Enable Hide Filters", this), "chkSubsSample", "Enable Hide Filters");
    chkRange = Named(new QCheckBox("Use Range", this), "chkRange", "Use Range");

    lblWord = ValueLabel(new QLabel(this), "lblWord", "Title words");
    lblWord->setMinimumHeight(22);
    lblWord->setFrameShape(QFrame::StyledPanel);
    picFilterButtonsHolder = Named(new QWidget(this), "picFilterButtonsHolder", "Word filter buttons");
    // 3600 twips is 240 pixels wide and the height is 26; SetUpWordBarButtons divides that width
    // among three buttons.
    picFilterButtonsHolder->setFixedSize(Twips(3600), 26);
    auto* apply = Indexed(Named(new QPushButton(picFilterButtonsHolder), "cmdUserFilter", "Apply word filter"), 0);
    cmdUserFilter.push_back(apply);

    picFreeSpace = Named(new QWidget(this), "picFreeSpace", "Clipboard");
    lblClipboard = ValueLabel(new QLabel(picFreeSpace), "lblClipboard", "Clipboard count");
    auto* freeLayout = new QHBoxLayout(picFreeSpace);
    freeLayout->setContentsMargins(4, 2, 4, 2);
    freeLayout->addWidget(lblClipboard);
}

void frmMain::BuildStatusBar()
{
    StatusBar1 = Named(new QStatusBar(this), "StatusBar1", "Status bar");
    setStatusBar(StatusBar1);
    StatusBar1->setSizeGripEnabled(true);

    // Each status panel is a widget with a horizontal layout and a minimum width given in twips.
    auto panel = [this](const char* name, const QString& accessible, int minTwips) {
        QWidget* picture = Named(new QWidget(StatusBar1), name, accessible);
        picture->setMinimumWidth(Twips(minTwips));
        auto* layout = new QHBoxLayout(picture);
        layout->setContentsMargins(2, 0, 2, 0);
        return picture;
    };
    picStatusText = panel("picStatusText", "Status", 2300);
    lblStatusText = ValueLabel(new QLabel(Text(kDesignStatusText), picStatusText), "lblStatusText", "Status text");
    picStatusText->layout()->addWidget(lblStatusText);

    picProgressbar = panel("picProgressbar", "Download progress", 1500);
    picProgressbar->setFixedWidth(Twips(1500));
    ProgressBar1 = Named(new QProgressBar(picProgressbar), "ProgressBar1", "Download progress");
    // 0 to 100 until StartProgress sets the real maximum for a download.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    picProgressbar->layout()->addWidget(ProgressBar1);

    picTotalNzbs = panel("picTotalNzbs", "Total posts", 5500);
    picTotalNzbs->setFixedWidth(Twips(5500));
    lblTotalNzbs = ValueLabel(new QLabel(picTotalNzbs), "lblTotalNzbs", "Total available posts");
    picTotalNzbs->layout()->addWidget(lblTotalNzbs);
}

void frmMain::BuildTimers(TickSource ticks)
{
    tmrServer = new WindowTimer("tmrServer", 1000, ticks, this);
    tmrUpdate = new WindowTimer("tmrUpdate", 1000, ticks, this);
    tmrDots = new WindowTimer("tmrDots", 1000, ticks, this);
    tmrFilterDots = new WindowTimer("tmrFilterDots", 1000, ticks, this);
    // Intervals in milliseconds: the server, update and both dot timers tick every second, the
    // poster filter every 100 and the adverts placement every 50.
    tmrPosterFilter = new WindowTimer("tmrPosterFilter", 100, ticks, this);
    tmrAddsPos = new WindowTimer("tmrAddsPos", 50, ticks, this);
}

void frmMain::LayOut()
{
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("splitMain");
    splitter->setChildrenCollapsible(false);

    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 2, 0);
    leftLayout->addWidget(lvCats, 1);
    addsSpace_ = new QWidget(left);
    addsSpace_->setObjectName("picAddsSpace");
    addsSpace_->setFixedHeight(Twips(1500));
    addsSpace_->hide();
    leftLayout->addWidget(addsSpace_);
    leftLayout->addWidget(picFreeSpace);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 4, 4, 0);
    rightLayout->setSpacing(4);

    auto* letters = new QHBoxLayout(picAtoZ_);
    letters->setContentsMargins(0, 0, 0, 0);
    // 20 twips is 1 pixel; the floor of 1 keeps the buttons from touching.
    letters->setSpacing(std::max(1, Twips(kLetterGapTwips)));
    letters->addWidget(cmdAtoZ[0]);
    // The letters are later inserted at places 1 to 26, before this stretch, so they follow "#" in
    // order and stay packed to the left.
    letters->addStretch(1);
    rightLayout->addWidget(picAtoZ_);

    auto* search = new QHBoxLayout;
    search->addWidget(txtSearch, 1);
    search->addWidget(cmdSearch);
    search->addWidget(lblSearchOption[0]);
    search->addWidget(lblSearchOption[1]);
    search->addWidget(cboPoster);
    search->addWidget(chkSubsSample);
    search->addWidget(chkRange);
    rightLayout->addLayout(search);

    auto* words = new QHBoxLayout;
    words->addWidget(lblWord, 1);
    words->addWidget(picFilterButtonsHolder);
    rightLayout->addLayout(words);

    // The dummy list lies in the same place as the main list and covers it during a refill.
    auto* lists = new QGridLayout;
    lists->setContentsMargins(0, 0, 0, 0);
    listsLayout_ = lists;
    lists->addWidget(lvFilesDummy, 0, 0);
    lists->addWidget(lvFiles, 0, 0);
    rightLayout->addLayout(lists, 1);

    splitter->addWidget(left);
    splitter->addWidget(right);
    // Only the right side, with the letters, search row and posts, grows with the window.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 300, 800 });
    setCentralWidget(splitter);

    StatusBar1->addWidget(picStatusText, 1);
    StatusBar1->addWidget(picProgressbar, 0);
    StatusBar1->addWidget(picTotalNzbs, 0);
}

void frmMain::ConnectEvents()
{
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    for (int i = 0; i < 5; ++i)
        connect(mnuprefs[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { OnPreferences(i); });
    connect(mnuHelpTopics, &QAction::triggered, this, &frmMain::OnHelpTopics);
    connect(mnuNntpProvider, &QAction::triggered, this, [this] {
        if (hooks_.openDocument)
            hooks_.openDocument(kNntpProviderAddress);
    });
    // The menu key; a mouse opens the menu on the release over a row (MainIndex).
    connect(lvFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // View Files is enabled only when one row, or none, is selected.
        mnuNzbViewFiles->setEnabled(lvFiles->selectionModel()->selectedRows().size() <= 1);
        mnutmp->popup(lvFiles->viewport()->mapToGlobal(at));
    });
    connect(chkSubsSample, &QCheckBox::clicked, this, [this](bool on) {
        // The setting is written only when the control ini path is known: 1 for checked, 0 for
        // unchecked.
        if (!state_.ControlIniPath.empty())
            WriteTFilterState(state_.ControlIniPath, on ? 1 : 0);
    });

    tmrServer->onTick = [this] { OnServerTick(); };
    tmrUpdate->onTick = [this] { OnUpdateTick(); };
    tmrDots->onTick = [this] { status_.DotTick(); };
    // Both dot timers drive the same dot step of the status text.
    tmrFilterDots->onTick = [this] { status_.DotTick(); };
    tmrAddsPos->onTick = [this] { OnAddsPosTick(); };

    // The filter watches the three lists for resizes and lblClipboard for double clicks.
    for (QWidget* list : { static_cast<QWidget*>(lvCats), static_cast<QWidget*>(lvFiles),
             static_cast<QWidget*>(lvFilesDummy), static_cast<QWidget*>(lblClipboard) })
        list->installEventFilter(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // Column widths are applied again on every resize; lvCats then fits its total column to
        // the space left.
        if (watched == lvCats) {
            ApplyColumnWidths(*lvCats, CategoryColumns());
            FitTotalColumn(*lvCats);
        } else if (watched == lvFiles || watched == lvFilesDummy)
            ApplyColumnWidths(*static_cast<QAbstractItemView*>(watched), FileColumns());
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == lblClipboard) {
        if (hooks_.showClipboard)
            hooks_.showClipboard(*this);
        // The double click is consumed, so the label does nothing more with it.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- load and close --------------------------------------------------------------------------

bool frmMain::Load()
{
    return RunStartUp(session_);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The close is never cancelled; the shutdown steps run once.
    if (!closed_) {
        closed_ = true;
        // The shutdown runs before the event is accepted, so its steps still find every control.
        RunShutdown(session_);
    }
    event->accept();
}

void frmMain::CentreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Centres on the primary screen's full geometry; without a screen the window stays where it
    // is.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void frmMain::SetUpControls(bool enableAdds)
{
    CreateLetterButtons();
    index_->ConnectLetterButtons();
    SetUpColumnHeaders();
    LoadImages();
    // The status bar's panels and their pictures were laid out with the window; Qt keeps them in
    // place when the window is resized.
    SetUpWordBarButtons();
    mnuprefs[2]->setChecked(enableAdds);
}

void frmMain::CreateLetterButtons()
{
    // The letters already exist, so a second call adds nothing.
    if (cmdAtoZ.size() > 1)
        return;
    auto* letters = static_cast<QHBoxLayout*>(picAtoZ_->layout());
    QPushButton* first = cmdAtoZ[0];
    for (int i = 1; i <= 26; ++i) {
        // i from 1 to 26 gives the characters 'A' to 'Z'.
        const QString letter(QChar(64 + i));
        auto* button
            = Indexed(Named(new QPushButton(letter, picAtoZ_), "cmdAtoZ", "Titles starting with " + letter), i);
        // A letter takes the width of "#" when that width is positive and fixed (minimum equal to
        // maximum), and 28 otherwise.
        button->setFixedWidth(
            first->width() > 0 && first->minimumWidth() == first->maximumWidth() ? first->width() : 28);
        button->setEnabled(first->isEnabled());
        letters->insertWidget(i, button);
        button->setVisible(true);
        cmdAtoZ.push_back(button);
    }
}

void frmMain::SetUpColumnHeaders()
{
    QStringList captions;
    for (const ListColumn& column : CategoryColumns())
        captions << column.caption;
    // The column count comes from the captions, so each category column gets its own header.
    lvCats->setColumnCount(static_cast<int>(captions.size()));
    lvCats->setHeaderLabels(captions);
    for (int i = 0; i < lvCats->columnCount(); ++i)
        lvCats->headerItem()->setTextAlignment(i, CategoryColumns()[static_cast<std::size_t>(i)].alignment);
    ApplyColumnWidths(*lvCats, CategoryColumns());
    FitTotalColumn(*lvCats);
    ApplyColumnWidths(*lvFiles, FileColumns());
    ApplyColumnWidths(*lvFilesDummy, FileColumns());
}

void frmMain::LoadImages()
{
    imglistFiles->LoadResources();
}

void frmMain::SetUpWordBarButtons()
{
    // The three buttons already exist; a second call changes nothing.
    if (cmdUserFilter.size() > 1)
        return;
    // With the holder 240 pixels wide: (240 - 6) / 3 = 78 per button, and the gap is 1 pixel.
    const int buttonWidth = (picFilterButtonsHolder->width() - Twips(100)) / 3;
    const int gap = std::max(1, Twips(20));
    QPushButton* first = cmdUserFilter[0];
    first->setGeometry(0, 0, buttonWidth, picFilterButtonsHolder->height());
    first->setEnabled(false);
    const char* accessible[] = { "Apply word filter", "Undo word filter", "Edit word filter" };
    for (int i = 1; i <= 2; ++i) {
        QPushButton* previous = cmdUserFilter.back();
        auto* button = Indexed(Named(new QPushButton(picFilterButtonsHolder), "cmdUserFilter", accessible[i]), i);
        // Each button starts one gap to the right of the one before it: x = 0, 79 and 158.
        button->setGeometry(previous->x() + previous->width() + gap, 0, buttonWidth, previous->height());
        button->setEnabled(first->isEnabled());
        button->setVisible(true);
        cmdUserFilter.push_back(button);
    }
    cmdUserFilter[0]->setText("Apply");
    cmdUserFilter[1]->setText("Undo");
    cmdUserFilter[2]->setText("Edit");
    // Only Edit starts enabled; Apply and Undo stay disabled, as "#" set them.
    cmdUserFilter[2]->setEnabled(true);
}

void frmMain::LoadClipboard(bool fileExists)
{
    // Without a file the clipboard is emptied and Clear is disabled. With one, reading it is the
    // hook's work, and nothing is read when the hook is unset. The count is shown in both cases.
    if (!fileExists) {
        EmptyClipboard(state_.ClipboardLines);
        mnuClipboardActions[2]->setEnabled(false);
    } else if (hooks_.loadClipboard) {
        hooks_.loadClipboard(*this);
    }
    ShowClipboardCount();
}

void frmMain::ApplyTitleFilterState(bool checked)
{
    chkSubsSample->setChecked(checked);
}

void frmMain::LoadCategoryList(bool updateMode)
{
    if (hooks_.loadCategoryList)
        hooks_.loadCategoryList(*this, updateMode);
}

void frmMain::SetManualTitleEditing()
{
    // Titles cannot be edited in place until ApplyAdministratorRights sets edit triggers.
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void frmMain::ApplyAdministratorRights()
{
    isAdministrator_ = true;
    // The bottom margin shortens both lists by 800 twips, which is 53 pixels.
    listsLayout_->setContentsMargins(0, 0, 0, Twips(kAdminShorteningTwips)); // both lists
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Administrators get multi-row selection and can edit a title in place by clicking a selected
    // row or pressing the edit key.
    lvFiles->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

void frmMain::AllowMultipleSelection()
{
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void frmMain::LoadAdverts()
{
    // The check mark is set even when adverts are loaded without the menu, so menu and panel
    // agree.
    mnuprefs[2]->setChecked(true);
    // The panel is made once and reused by later loads while it exists.
    if (!adds_)
        adds_ = new frmAdds(*this);
    addsSpace_->show();
    adds_->Load();
    // The panel is placed at once rather than at the next tmrAddsPos tick.
    OnAddsPosTick();
}

void frmMain::ShowWindow()
{
    show();
    // Paints now instead of waiting for the event loop, so the window shows during the rest of
    // start-up.
    repaint();
}

void frmMain::ClearCategorySelection()
{
    index_->ClearSelection();
}

void frmMain::StartTimers()
{
    // The dot timers and the poster filter timer are not started here.
    tmrAddsPos->SetEnabled(true);
    tmrUpdate->SetEnabled(true);
    tmrServer->SetEnabled(true);
}

std::size_t frmMain::CategoryRowCount() const
{
    return static_cast<std::size_t>(lvCats->topLevelItemCount());
}

void frmMain::StopUpdateTimer()
{
    tmrUpdate->SetEnabled(false);
}

void frmMain::SaveCategorySnapshot()
{
    if (hooks_.saveCategorySnapshot)
        hooks_.saveCategorySnapshot(*this);
}

void frmMain::SaveClipboard()
{
    if (hooks_.saveClipboard)
        hooks_.saveClipboard(*this);
}

void frmMain::UnloadAdverts()
{
    // Deleting the panel leaves adds_ null, so a later LoadAdverts makes a new one.
    if (adds_)
        delete adds_.data();
    addsSpace_->hide();
}

// ---- menus and timers ------------------------------------------------------------------------

void frmMain::OnPreferences(int index)
{
    SendReport("In Presferences");
    // Pending events run before the chosen entry is handled. Entry 3 has no case and does nothing.
    runtime_.Pump();
    switch (index) {
    case 0:
        if (hooks_.showTitleFilters)
            hooks_.showTitleFilters(*this);
        break;
    case 1:
        if (hooks_.showNzbHandler)
            hooks_.showNzbHandler(*this);
        break;
    case 2:
        // The entry has already flipped its check mark: it is now what the user asked for.
        SetAdvertsEnabled(mnuprefs[2]->isChecked());
        break;
    case 4:
        if (hooks_.loadDownloadWindow)
            hooks_.loadDownloadWindow(*this);
        break;
    default:
        break;
    }
}

void frmMain::SetAdvertsEnabled(bool on)
{
    // The check mark is set here too, so a call from code leaves the menu matching the state.
    mnuprefs[2]->setChecked(on);
    if (on) {
        WriteEnableAdds(store_.ControlIni(), true);
        LoadAdverts();
    } else {
        // The panel is unloaded only when it exists and is showing. The setting is written in
        // either case.
        if (adds_ && adds_->isVisible())
            UnloadAdverts();
        WriteEnableAdds(store_.ControlIni(), false);
    }
}

void frmMain::OnHelpTopics()
{
    SendReport("In Help");
    auto* help = new frmHelp(*this);
    // The help window deletes itself when closed, and each choice of the menu entry opens a new
    // one.
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->Load();
    help->show();
}

void frmMain::OnServerTick()
{
    Clock& clock = runtime_.clock ? *runtime_.clock : DefaultClock();
    // ServerTime moves on from its previous value by the clock, and then the "Age" cells are
    // refreshed.
    state_.ServerTime = AdvanceServerTime(state_.ServerTime, clock);
    index_->ServerTimeChanged();
}

void frmMain::OnUpdateTick()
{
    // refreshCounter_ decides which ticks start a refresh; every other tick returns at once.
    if (!refreshCounter_.Tick())
        return;
    // The timer is off during the refresh, so a tick delivered while the load lets events run
    // cannot start a second refresh.
    tmrUpdate->SetEnabled(false);
    LoadCategoryList(true);
    // A close that happened while the refresh let events run keeps the timer off.
    if (!state_.IsUnloading)
        tmrUpdate->SetEnabled(true);
}

void frmMain::OnAddsPosTick()
{
    // There is nothing to place while the panel is not made or its space is hidden.
    if (!adds_ || !addsSpace_->isVisible())
        return;
    // The panel is a separate tool window, so its place is given in screen coordinates: the
    // space's top-left corner mapped to the screen, with the space's size.
    const QRect place(addsSpace_->mapToGlobal(QPoint(0, 0)), addsSpace_->size());
    // The geometry is set only when it differs, so the panel is not resized, and its picture not
    // rescaled, every 50 ms.
    if (adds_->geometry() != place)
        adds_->setGeometry(place);
}

// ---- status bar ------------------------------------------------------------------------------

std::string frmMain::StatusText() const
{
    return lblStatusText->text().toStdString();
}

void frmMain::ShowStatusText(std::string_view text)
{
    lblStatusText->setText(Text(text));
    // Painted at once, so the text shows even while a long step keeps the event loop from running.
    lblStatusText->repaint();
}

void frmMain::SetDotTimer(DotTimer timer, bool running)
{
    (timer == DotTimer::Dots ? tmrDots : tmrFilterDots)->SetEnabled(running);
}

std::optional<std::string> frmMain::SelectedCategoryTotal() const
{
    const QList<QTreeWidgetItem*> selected = lvCats->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // The text of column 1 of the first selected category row; nullopt when no row is selected.
    return selected.front()->text(1).toStdString();
}

std::size_t frmMain::FileRowCount() const
{
    // 0 when the list has no model.
    return lvFiles->model() ? static_cast<std::size_t>(lvFiles->model()->rowCount()) : 0;
}

void frmMain::ShowGrandTotal(const std::string& grandTotal)
{
    lblTotalNzbs->setText(Text(TotalNzbsText(grandTotal)));
}

std::string frmMain::GrandTotal() const
{
    // The grand total is the category list's Tag.
    return index_->Categories().Tag();
}

void frmMain::ShowClipboardCount()
{
    lblClipboard->setText(Text(ClipboardCountText(ClipboardCount(state_.ClipboardLines))));
    lblClipboard->setToolTip(Text(kClipboardToolTip));
}

void frmMain::StartProgress(std::size_t maximum)
{
    ProgressBar1->setValue(0);
    // The maximum is capped at the int limit because the bar takes an int; for example, 3 000 000
    // 000 becomes 2 147 483 647.
    ProgressBar1->setMaximum(static_cast<int>(std::min<std::size_t>(maximum, std::numeric_limits<int>::max())));
}

// ---- service ---------------------------------------------------------------------------------

ServiceContext frmMain::Context() const
{
    // A new context is built from the session on every call.
    return SessionContext(session_);
}

void frmMain::SendReport(std::string_view text)
{
    // Sends the text with the session's current context.
    SendDebugState(Context(), text);
}

} // namespace quillon
