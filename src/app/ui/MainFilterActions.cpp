/*
 * Carries the main window's filter controls to the session and back. One event filter watches the
 * search box, the word strip and lvFiles' viewport, as well as the word labels that BuildWordBar
 * creates; DrawWords repaints those labels from the WordBar's state after every click or hover.
 * Apply, the poster filter and a search each cover the list with lvFilesDummy and a wait pointer
 * before the list is refilled. A search runs in the session, which calls back into the
 * SearchWindow methods at the end of the file to read the box, cover, fill and show the list.
 * busy_ counts the wait pointers pushed and not yet given back.
 */
#include "app/ui/MainFilterActions.h"

#include "app/ui/MainIndex.h"
#include "app/ui/frmMain.h"
#include "filter/PosterFilter.h"
#include "index/ui/FilesModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

namespace quillon {
namespace {

// Gap between word labels: 100 twips.
constexpr int kWordGapPixels = kWordGapTwips / 15;
// The title pass lets window events run once per row; a million rows need not process events a
// million times to stay responsive.
constexpr int kRowsPerPump = 64;

// Two constants map to palette roles; any other value is read with red in the low byte, green in
// the next and blue in the third, so 0x0000FF gives pure red.
QColor WindowsColour(std::uint32_t value, const QPalette& palette)
{
    if (value == kColourButtonFace)
        return palette.color(QPalette::Button);
    if (value == kColourButtonShadow)
        return palette.color(QPalette::Dark);
    return QColor(
        static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF), static_cast<int>((value >> 16) & 0xFF));
}

// Nowhere to send the administrators' actions: they are dropped, as with a database that cannot
// be reached.
class UnreachableQueue final : public AdminQueue {
public:
    void AdminQueueAction(std::string_view, std::string_view) override { }
};

QString Text(std::string_view text)
{
    // The size is passed explicitly because a string_view need not end in a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

MainFilterActions::MainFilterActions(frmMain& window, FilterControls controls)
    : QObject(&window)
    , w_(window)
    , c_(controls)
{
    setObjectName("MainFilterActions");
    Connect();
}

MainFilterActions::~MainFilterActions()
{
    // Gives back every wait pointer still pushed, for example one from a search whose list was
    // never shown.
    while (busy_ > 0)
        SetBusy(false);
}

MainFilterActions& ConnectFilterActions(frmMain& window, FilterControls controls)
{
    // The constructor parents the object to the window, so the window owns and deletes it.
    return *new MainFilterActions(window, controls);
}

void MainFilterActions::Connect()
{
    txtSearch_ = c_.txtSearch;
    lblWord_ = c_.lblWord;
    filesViewport_ = c_.lvFiles->viewport();
    c_.lblWord->setMouseTracking(true);
    c_.lblWord->installEventFilter(this);
    c_.lvFiles->viewport()->setMouseTracking(true);
    c_.lvFiles->viewport()->installEventFilter(this);
    c_.txtSearch->installEventFilter(this);
    // The index clears the bar through this callback without depending on this class.
    w_.Index().clearWordBar = [this] { ClearWordBar(); }; // choosing a category
    // The key-release handler updates the button only on keystrokes, so its first state is set
    // here from whatever the box already holds.
    c_.cmdSearch->setEnabled(SearchButtonEnabled(static_cast<std::size_t>(c_.txtSearch->text().size())));

    connect(c_.cmdUserFilter[0], &QPushButton::clicked, this, [this] { ApplyWordFilter(); });
    connect(c_.cboPoster, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int entry) {
        if (PosterChoiceStartsTimer(entry))
            c_.tmrPosterFilter->SetEnabled(true);
    });
    // Choosing the poster already shown changes no index, yet asks for the filter again.
    connect(c_.cboPoster, qOverload<int>(&QComboBox::activated), this, [this](int entry) {
        // currentIndexChanged does not fire for the same entry; the index check keeps a new choice
        // from starting the timer twice.
        if (entry == c_.cboPoster->currentIndex() && PosterChoiceStartsTimer(entry))
            c_.tmrPosterFilter->SetEnabled(true);
    });
    connect(c_.cmdSearch, &QPushButton::clicked, this, [this] { RunSearch(); });
    connect(c_.lblSearchOption[1], &QRadioButton::clicked, this, [this] { ChooseGlobal(); });
}

bool MainFilterActions::eventFilter(QObject* watched, QEvent* event)
{
    // The watched controls are compared with copies of their addresses: while the window is being
    // destroyed its controls still receive events, but the window is no longer a frmMain.
    const QEvent::Type type = event->type();
    if (watched == txtSearch_ && type == QEvent::KeyRelease) {
        SearchKeyReleased(static_cast<QKeyEvent*>(event)->key());
    } else if (watched == lblWord_) {
        // A move over the strip itself, not over a word label, counts as hovering the holder;
        // words get their own Enter events.
        if (type == QEvent::MouseMove && !lblWord_->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
            HoverHolder();
    } else if (watched == filesViewport_) {
        if (type == QEvent::MouseMove) {
            HoverHolder();
        } else if (type == QEvent::MouseButtonRelease) {
            const auto* release = static_cast<QMouseEvent*>(event);
            // The right button belongs to MainIndex's context menu, and a release over empty space
            // does not rebuild the bar.
            if (release->button() != Qt::RightButton && c_.lvFiles->indexAt(release->position().toPoint()).isValid())
                BuildWordBarFromSelection();
        }
    } else if (const QVariant index = watched->property("WordIndex"); index.isValid()) {
        if (type == QEvent::Enter)
            HoverWord(static_cast<std::size_t>(index.toInt()));
        else if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            ClickWord(static_cast<std::size_t>(index.toInt()));
    }
    // Events are never consumed here; every watched control still handles its own.
    return QObject::eventFilter(watched, event);
}

void MainFilterActions::SetBusy(bool busy)
{
    if (busy) {
        // Qt stacks override cursors, so each true must be paired with exactly one false; busy_
        // keeps a surplus false from popping someone else's cursor.
        ++busy_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0) {
        --busy_;
        QApplication::restoreOverrideCursor();
    }
}

void MainFilterActions::ResetLetters()
{
    for (QPushButton* button : c_.cmdAtoZ) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));
        button->setPalette(palette);
        button->setEnabled(false);
    }
}

void MainFilterActions::HideSelectionWithoutFocus(bool hide)
{
    QPalette palette = c_.lvFiles->palette();
    const QPalette::ColorRole highlight = hide ? QPalette::Base : QPalette::Highlight;
    const QPalette::ColorRole highlightedText = hide ? QPalette::Text : QPalette::HighlightedText;
    // Copies active colours into the inactive group: hide makes selected rows look unselected
    // while lvFiles lacks focus, and false restores the normal highlight.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, highlightedText));
    c_.lvFiles->setPalette(palette);
}

// ---- the word bar ----------------------------------------------------------------------------

void MainFilterActions::BuildWordBarFromSelection()
{
    const QModelIndex current = c_.lvFiles->currentIndex();
    MainList& files = w_.Index().Files();
    // A current index past the list's rows is ignored rather than read.
    if (!current.isValid() || static_cast<std::size_t>(current.row()) >= files.RowCount())
        return;
    BuildWordBar(files.Title(static_cast<std::size_t>(current.row())));
}

void MainFilterActions::BuildWordBar(std::string_view title)
{
    bar_.BuildWordBar(title);
    // QPointer turns null if a label was destroyed elsewhere, so only live labels are scheduled
    // for deletion.
    for (QPointer<QLabel>& label : labels_)
        if (label)
            label->deleteLater();
    labels_.clear();
    for (std::size_t i = 0; i < bar_.Count(); ++i) {
        auto* label = new QLabel(c_.lblWord);
        label->setObjectName("lblWord");
        // Both properties carry the same index; eventFilter reads only WordIndex.
        label->setProperty("Index", static_cast<int>(i));
        label->setProperty("WordIndex", static_cast<int>(i));
        label->setText(DisplayText(bar_.Labels()[i].Caption));
        label->setAutoFillBackground(true);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        labels_.emplace_back(label);
    }
    if (!c_.cmdUserFilter.empty())
        c_.cmdUserFilter[0]->setEnabled(bar_.ApplyEnabled());
    c_.lblWord->show();
    DrawWords();
}

void MainFilterActions::ClearWordBar()
{
    bar_.ClearWordBar();
    for (QPointer<QLabel>& label : labels_)
        if (label)
            label->deleteLater();
    labels_.clear();
    c_.lblWord->hide();
    if (!c_.cmdUserFilter.empty())
        c_.cmdUserFilter[0]->setEnabled(false);
}

QLabel* MainFilterActions::WordLabelAt(std::size_t index) const
{
    return index < labels_.size() ? labels_[index].data() : nullptr;
}

void MainFilterActions::DrawWords()
{
    // Labels are laid left to right from x=2; with widths 40 and 30 and a 6-pixel gap, the second
    // starts at 48. A 100-twip gap divided by 15 truncates to 6 pixels.
    int left = 2;
    for (std::size_t i = 0; i < labels_.size() && i < bar_.Count(); ++i) {
        QLabel* label = labels_[i];
        if (!label)
            continue;
        const WordLabel& word = bar_.Labels()[i];
        QFont font("Arial");
        font.setPointSize(word.FontSize);
        label->setFont(font);
        QPalette palette = lblWord_->palette();
        palette.setColor(QPalette::Window, WindowsColour(word.BackColor, lblWord_->palette()));
        palette.setColor(QPalette::WindowText, WindowsColour(word.ForeColor, lblWord_->palette()));
        label->setPalette(palette);
        label->setFrameShape(word.Marked ? QFrame::Box : QFrame::NoFrame);
        const QSize size = label->sizeHint();
        // Centres each label vertically in the strip, clamped to 0 when the label is taller than
        // the strip.
        label->setGeometry(left, std::max(0, (lblWord_->height() - size.height()) / 2), size.width(), size.height());
        label->setVisible(true);
        left += size.width() + kWordGapPixels;
    }
}

void MainFilterActions::ClickWord(std::size_t index)
{
    // An index from a label of an earlier, longer bar is ignored.
    if (index >= bar_.Count())
        return;
    // Once a word is clicked, lvFiles' selection is shown again even without focus.
    HideSelectionWithoutFocus(false);
    bar_.Click(index);
    c_.cmdUserFilter[0]->setEnabled(bar_.ApplyEnabled());
    DrawWords();
}

void MainFilterActions::HoverWord(std::size_t index)
{
    bar_.MouseOverWord(index);
    DrawWords();
}

void MainFilterActions::HoverHolder()
{
    // With no words there is nothing to redraw.
    if (bar_.Count() == 0)
        return;
    bar_.MouseOverHolder();
    DrawWords();
}

std::string MainFilterActions::ApplyWordFilter()
{
    SetBusy(true);
    // The list must not be refreshed under the pass.
    const bool refreshing = c_.tmrUpdate->Enabled();
    c_.tmrUpdate->SetEnabled(false);

    UnreachableQueue nowhere;
    // Without a queue set, the actions go to a local queue that drops them.
    AdminQueue& queue = queue_ ? *queue_ : nowhere;
    int calls = 0;
    const std::function<void()> pump = [this, &calls] {
        // Window events run only on every 64th row, so 1000 rows pump 15 times.
        if (++calls % kRowsPerPump == 0)
            w_.RuntimeRef().Pump();
    };
    // useRange goes in and out: the session may change it, and the checkbox then shows the value
    // it left.
    bool useRange = c_.chkRange->isChecked();
    const std::string pattern = w_.Index().Session().ApplyWordFilter(bar_, useRange, queue, pump);
    c_.chkRange->setChecked(useRange);

    // The update timer is turned back on only if it was running before and the window is not
    // closing.
    if (refreshing && !w_.State().IsUnloading)
        c_.tmrUpdate->SetEnabled(true);
    SetBusy(false);
    return pattern;
}

// ---- the poster filter -----------------------------------------------------------------------

// What the poster filter and a search do before they refill the list: no pending filter run,
// no letters or marked words, the busy pointer, and the dummy list in front.
void MainFilterActions::CoverListForRefill()
{
    // Stops a pending poster-filter tick from firing into the refill.
    c_.tmrPosterFilter->SetEnabled(false);
    ResetLetters();
    ClearWordBar();
    HideSelectionWithoutFocus(true);
    SetBusy(true);
    // The dummy list goes on top so the half-filled list is not seen.
    c_.lvFilesDummy->raise();
}

void MainFilterActions::RunPosterFilter()
{
    CoverListForRefill();
    c_.lvFiles->hide();
    w_.Status().Sorting();

    MainSession& session = w_.Index().Session();
    // Posters().Text() holds the bytes that MainIndex::PosterChosen stored from the chosen entry's
    // item data.
    if (session.FilterByPoster(session.Posters().Text()) == PosterFill::Superseded) {
        // On this path lvFiles stays hidden; only the wait pointer is given back.
        SetBusy(false);
        return; // a newer load owns the list now
    }
    c_.lvFiles->show();
    c_.lvFiles->raise();
    w_.Status().CategoryResult();
    SetBusy(false);
}

// ---- search ----------------------------------------------------------------------------------

void MainFilterActions::SearchKeyReleased(int key)
{
    c_.cmdSearch->setEnabled(SearchButtonEnabled(static_cast<std::size_t>(c_.txtSearch->text().size())));
    // Both Return and keypad Enter reach KeyRunsSearch as kEnterKey.
    const int code = (key == Qt::Key_Return || key == Qt::Key_Enter) ? kEnterKey : key;
    if (KeyRunsSearch(code, c_.cmdSearch->isEnabled()))
        RunSearch();
}

void MainFilterActions::RunSearch()
{
    // The session drives the search, calling back through this object's SearchWindow methods.
    w_.Index().Session().RunSearch(*this);
}

void MainFilterActions::ChooseGlobal()
{
    w_.Index().ClearCategoryChoice();
    // The box is filled only when the session hands over a term; otherwise it keeps its text,
    // which is then selected for retyping.
    if (const std::optional<std::string> term = w_.Index().Session().TakeTermForGlobal()) {
        c_.txtSearch->setText(Text(*term));
        c_.cmdSearch->setEnabled(true);
    }
    c_.txtSearch->setFocus();
    c_.txtSearch->selectAll();
}

std::string MainFilterActions::SearchBoxText() const
{
    return c_.txtSearch->text().toStdString();
}

SearchOption MainFilterActions::SelectedOption() const
{
    // Only the second option counts as Global; in every other case the search is by group.
    return c_.lblSearchOption[1]->isChecked() ? SearchOption::Global : SearchOption::Group;
}

void MainFilterActions::PrepareForSearch()
{
    CoverListForRefill();
    // Painted at once so the cover shows before the session's search work starts.
    c_.lvFilesDummy->repaint();
}

void MainFilterActions::SendActivity(std::string_view text)
{
    w_.SendReport(text);
}

void MainFilterActions::ShowStatus(std::string_view text)
{
    // Any text other than kGlobalSearchStatus shows the local-search status.
    if (text == kGlobalSearchStatus)
        w_.Status().GlobalSearch();
    else
        w_.Status().LocalSearch();
}

void MainFilterActions::FillList(std::string_view results, std::string_view groupName)
{
    w_.Index().Session().FillSearchResults(results, groupName);
}

void MainFilterActions::SortByAgeColumn()
{
    // Goes through the index's header-click path, which carries the selection over by record.
    w_.Index().ColumnClick(static_cast<int>(FilesColumn::Age));
}

std::size_t MainFilterActions::ShowList()
{
    c_.lvFiles->show();
    c_.lvFiles->raise();
    c_.lvFiles->repaint();
    w_.Status().SearchResult();
    // Balances the SetBusy(true) in PrepareForSearch.
    SetBusy(false);
    return w_.Index().Files().RowCount();
}

void MainFilterActions::ShowServiceUnreachable()
{
    w_.Status().ServiceUnreachable();
}

void MainFilterActions::ClearSearchBox()
{
    c_.txtSearch->clear();
    // An empty box leaves nothing to search for, so the button is disabled with it.
    c_.cmdSearch->setEnabled(false);
}

} // namespace quillon
