#include "app/ui/MainIndex.h"

#include "app/ui/Icons.h"
#include "app/ui/ListColumns.h"
#include "app/ui/frmMain.h"
#include "index/ListActions.h"
#include "index/ui/CategoryRows.h"
#include "service/Service.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QTreeWidget>

#include <unordered_set>
#include <vector>

namespace quillon {
namespace {

char UserDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point.at(0).unicode() < 0x80 ? static_cast<char>(point.at(0).unicode()) : '.';
}

// lvCats shows its selection only while it has the focus, so the chosen category's red mark is
// what the user sees while working elsewhere.
class HideSelectionWithoutFocus final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shown(option);
        const auto* view = qobject_cast<const QWidget*>(parent());
        if (view && !view->hasFocus())
            shown.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, shown, index);
    }
};

QByteArray Bytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

MainIndex::MainIndex(frmMain& window, IndexControls controls)
    : w_(window)
    , c_(controls)
    , session_(MainSessionParts { window.RuntimeRef(), window.Store(), window.State(), *this })
    , files_(session_.Files())
    , model_(files_, window.State())
{
    setObjectName("MainIndex");
    files_.SetDecimalSeparator(UserDecimalSeparator());
    files_.pumpEvents = window.RuntimeRef().pumpEvents; // long sorts keep the window painting
    session_.titleFiltersOn = [this] { return c_.chkSubsSample->isChecked(); };

    const ImageList& images = w_.Images();
    model_.image = [&images](int n) { return images.Image(n); };
    model_.headerIcon = [](const QString& key) { return SortIcon(key.toStdString()); };
    model_.editable = [this] { return w_.IsAdministrator(); };
    // The edit ends after the editor has closed: its steps let events run and refill the rows.
    model_.titleEdited = [this](std::size_t row, const std::string& text) {
        QMetaObject::invokeMethod(
            this,
            [this, row, text, line = std::string(files_.Line(row))] {
                if (row < files_.RowCount() && files_.Line(row) == line)
                    EndTitleEdit(row, text);
            },
            Qt::QueuedConnection);
    };

    // lvFiles shows the main list; the columns-only model it was built with stays on the dummy.
    QItemSelectionModel* designSelection = c_.lvFiles->selectionModel();
    c_.lvFiles->setModel(&model_);
    delete designSelection;
    c_.lvFiles->header()->setSectionsClickable(true);
    ApplyColumnWidths(*c_.lvFiles, FileColumns());

    connect(c_.lvFiles->header(), &QHeaderView::sectionClicked, this, &MainIndex::ColumnClick);
    connect(c_.lvFiles, &QAbstractItemView::doubleClicked, this, [this] { OpenNfoOfSelectedRow(); });
    connect(c_.lvCats, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionFollowsList(); });
    connect(c_.lvCats, &QTreeWidget::itemClicked, this, [this] { ChooseCategory(); });
    connect(c_.cboPoster, qOverload<int>(&QComboBox::currentIndexChanged), this,
        [this](int entry) { PosterChosen(entry); });
    c_.lvCats->setItemDelegate(new HideSelectionWithoutFocus(c_.lvCats));
    c_.lvCats->installEventFilter(this);
    c_.lvCats->viewport()->installEventFilter(this);
    c_.lvFiles->viewport()->installEventFilter(this);
}

MainIndex::~MainIndex() = default;

void MainIndex::ConnectLetterButtons()
{
    if (lettersConnected_)
        return;
    lettersConnected_ = true;
    for (std::size_t i = 0; i < c_.cmdAtoZ.size(); ++i)
        connect(c_.cmdAtoZ[i], &QPushButton::clicked, this, [this, i] { ShowLetter(static_cast<int>(i)); });
}

// ---- the category list -----------------------------------------------------------------------

void MainIndex::LoadCategoryList(bool updateMode)
{
    if (!session_.LoadCategoryList(updateMode, true))
        return;
    DrawCategories();
    w_.ShowGrandTotal(Categories().Tag());
}

void MainIndex::SaveCategorySnapshot()
{
    session_.SaveCategorySnapshot();
}

void MainIndex::DrawCategories()
{
    ShowCategoryRows(*c_.lvCats, Categories(), w_.Images().Image(kCategoryImage));
}

void MainIndex::SelectionFollowsList()
{
    const QList<QTreeWidgetItem*> selected = c_.lvCats->selectedItems();
    if (selected.isEmpty()) {
        Categories().Select(std::nullopt);
        return;
    }
    const int row = c_.lvCats->indexOfTopLevelItem(selected.front());
    Categories().Select(row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row)));
}

void MainIndex::ClearSelection()
{
    c_.lvCats->clearSelection();
    c_.lvCats->setCurrentItem(nullptr);
    c_.lvCats->clearSelection(); // setCurrentItem may select the row it leaves
    Categories().Select(std::nullopt);
}

void MainIndex::ClearCategoryChoice()
{
    session_.ClearCategoryChoice();
    ClearSelection();
    DrawCategories();
    c_.lblSearchOption[0]->setEnabled(false);
    ResetLetterButtons(true);
    c_.cboPoster->setEnabled(false);
}

bool MainIndex::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == c_.lvCats->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Only a press on a row changes the marks.
        const auto* press = static_cast<QMouseEvent*>(event);
        if (const std::optional<std::size_t> row = CategoryRowAt(*c_.lvCats, press->position().toPoint())) {
            Categories().MousePress(row);
            DrawCategories();
        }
    } else if (watched == c_.lvCats && event->type() == QEvent::FocusIn) {
        c_.lvCats->viewport()->update();
    } else if (watched == c_.lvCats && event->type() == QEvent::FocusOut) {
        // A menu or another program's window taking the keyboard is no move to another control.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            Categories().LostFocus();
            DrawCategories();
        }
        c_.lvCats->viewport()->update();
    } else if (watched == c_.lvFiles->viewport() && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
        return true; // the menu waits for the button's release
    } else if (watched == c_.lvFiles->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The menu opens on the right button's release over a row. "View Files" lists one post:
        // it is offered only while the selection this press left holds one row.
        const auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::RightButton && c_.lvFiles->indexAt(release->position().toPoint()).isValid()) {
            c_.mnuNzbViewFiles->setEnabled(c_.lvFiles->selectionModel()->selectedRows().size() <= 1);
            c_.mnutmp->popup(release->globalPosition().toPoint());
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- loads -----------------------------------------------------------------------------------

bool MainIndex::ChooseCategory()
{
    ++depth_;
    const bool loaded = session_.ChooseCategory();
    LoadReturned();
    DrawCategories(); // a refresh that ran meanwhile may have marked rows
    return loaded;
}

bool MainIndex::ShowLetter(int index)
{
    ++depth_;
    const bool loaded = session_.ShowLetter(index);
    LoadReturned();
    return loaded;
}

void MainIndex::LoadReturned()
{
    // Every load has returned, and the one that took over last was not ours (a search, the
    // poster filter): nothing will end ours, so the pointer is given back here.
    if (--depth_ == 0 && busy_)
        BusyPointer(false);
}

void MainIndex::BeginLoad()
{
    if (!busy_) {
        statusBeforeLoad_ = c_.lblStatusText->text().toStdString();
        statusBaseBeforeLoad_ = w_.State().StatusBaseText;
        BusyPointer(true);
        return;
    }
    // A newer load takes over: the status texts and busy dots of the older one go, so the newer
    // one starts from what the window showed before either began.
    c_.tmrDots->SetEnabled(false);
    c_.tmrFilterDots->SetEnabled(false);
    c_.lblStatusText->setText(QString::fromStdString(statusBeforeLoad_));
    w_.State().StatusBaseText = statusBaseBeforeLoad_;
}

void MainIndex::BeginCategoryLoad()
{
    BeginLoad();
    c_.txtSearch->clear();
    ResetLetterButtons(true);
    w_.RefreshCounter().Reset();
    ClearWordBar();
    c_.cboPoster->setEnabled(false);
    // The selection of lvFiles is not shown while the list does not have the focus.
    QPalette palette = c_.lvFiles->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    c_.lvFiles->setPalette(palette);
    w_.repaint();
    c_.txtSearch->setEnabled(true);
    CoverFiles();
}

void MainIndex::BeginLetterLoad(int index)
{
    BeginLoad();
    ResetLetterButtons(false);
    CoverFiles();
    SetLetterColour(index, true);
}

void MainIndex::ShowStatus(IndexStatus status, char letter)
{
    StatusBarUpdates& bar = w_.Status();
    switch (status) {
    case IndexStatus::BaseRefresh:
        bar.BaseRefresh();
        break;
    case IndexStatus::RecentRefreshStart:
        bar.RecentRefreshStart();
        break;
    case IndexStatus::RecentRefreshEnd:
        bar.RecentRefreshEnd();
        break;
    case IndexStatus::Sorting:
        bar.Sorting();
        break;
    case IndexStatus::CategoryResult:
        bar.CategoryResult();
        break;
    case IndexStatus::Filtering:
        bar.Filtering();
        break;
    case IndexStatus::LetterResult:
        bar.LetterResult(std::string(1, letter));
        break;
    case IndexStatus::ServiceUnreachable:
        bar.ServiceUnreachable();
        break;
    }
}

void MainIndex::HideFiles()
{
    c_.lvFiles->hide();
}

void MainIndex::FillApplied()
{
    // The entries keep the names' bytes; the user's pick hands them back unchanged.
    const QSignalBlocker quiet(c_.cboPoster);
    c_.cboPoster->clear();
    int chosen = -1;
    for (const std::string& entry : session_.Posters().Entries()) {
        if (chosen < 0 && entry == session_.Posters().Text())
            chosen = c_.cboPoster->count();
        c_.cboPoster->addItem(DisplayText(entry), Bytes(entry));
    }
    c_.cboPoster->setCurrentIndex(chosen);
    c_.cboPoster->setEnabled(session_.Posters().Enabled());
}

void MainIndex::PosterChosen(int entry)
{
    if (entry < 0)
        return;
    const QByteArray name = c_.cboPoster->itemData(entry).toByteArray();
    session_.Posters().SetText(std::string(name.constData(), static_cast<std::size_t>(name.size())));
}

void MainIndex::EnableLetters(const LetterSet& letters)
{
    for (std::size_t i = 0; i < letters.size() && i < c_.cmdAtoZ.size(); ++i)
        if (letters[i])
            c_.cmdAtoZ[i]->setEnabled(true);
}

void MainIndex::EndLoad()
{
    c_.lvFiles->show();
    c_.lvFiles->raise(); // lvFilesDummy goes behind it again
    BusyPointer(false);
}

void MainIndex::SelectGroupOption()
{
    c_.lblSearchOption[0]->setEnabled(true);
    c_.lblSearchOption[0]->setChecked(true);
}

void MainIndex::ResetLetterButtons(bool disable)
{
    for (std::size_t i = 0; i < c_.cmdAtoZ.size(); ++i) {
        SetLetterColour(static_cast<int>(i), false);
        if (disable)
            c_.cmdAtoZ[i]->setEnabled(false);
    }
}

void MainIndex::SetLetterColour(int index, bool red)
{
    if (index < 0 || static_cast<std::size_t>(index) >= c_.cmdAtoZ.size())
        return;
    QPushButton* button = c_.cmdAtoZ[static_cast<std::size_t>(index)];
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    button->setPalette(palette);
}

void MainIndex::CoverFiles()
{
    c_.lvFilesDummy->raise();
    c_.lvFilesDummy->repaint();
}

void MainIndex::BusyPointer(bool busy)
{
    // A load that a newer one took over never reaches its end: one pointer for all of them.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MainIndex::ClearWordBar()
{
    if (clearWordBar)
        clearWordBar();
}

// ---- the main list ---------------------------------------------------------------------------

void MainIndex::ColumnClick(int section)
{
    if (section < 0 || section >= kFilesColumns)
        return;
    // The rows are reordered, so the selection is carried over by record.
    QItemSelectionModel* selection = c_.lvFiles->selectionModel();
    std::unordered_set<const IndexRecord*> selected;
    const IndexRecord* current = nullptr;
    for (const QModelIndex& row : selection->selectedRows())
        selected.insert(&files_.Record(static_cast<std::size_t>(row.row())));
    if (selection->currentIndex().isValid())
        current = &files_.Record(static_cast<std::size_t>(selection->currentIndex().row()));

    const std::uint64_t fills = files_.Fills();
    model_.ColumnClicked(section); // a long sort lets events run, a new fill among them

    if ((selected.empty() && !current) || files_.Fills() != fills)
        return;
    QItemSelection again;
    int currentRow = -1;
    for (std::size_t row = 0; row < files_.RowCount(); ++row) {
        const IndexRecord* record = &files_.Record(row);
        if (record == current)
            currentRow = static_cast<int>(row);
        if (selected.count(record))
            again.select(
                model_.index(static_cast<int>(row), 0), model_.index(static_cast<int>(row), kFilesColumns - 1));
    }
    selection->select(again, QItemSelectionModel::ClearAndSelect);
    if (currentRow >= 0)
        selection->setCurrentIndex(model_.index(currentRow, 0), QItemSelectionModel::NoUpdate);
    if (!again.isEmpty())
        c_.lvFiles->scrollTo(again.indexes().front());
}

void MainIndex::OpenNfoOfSelectedRow()
{
    const QModelIndex current = c_.lvFiles->currentIndex();
    if (!current.isValid() || !c_.lvFiles->selectionModel()->isRowSelected(current.row(), {}))
        return;
    const bool categorySelected = !c_.lvCats->selectedItems().isEmpty();
    const MainSession::NfoFetch nfo
        = session_.FetchNfoOrSayWhy(static_cast<std::size_t>(current.row()), categorySelected);
    if (nfo.serviceUnreachable)
        w_.Status().ServiceUnreachable();
    if (!nfo.path.empty() && w_.Hooks().openTextFile)
        w_.Hooks().openTextFile(w_, nfo.path);
}

void MainIndex::EndTitleEdit(std::size_t row, const std::string& text)
{
    c_.tmrUpdate->SetEnabled(false);
    AdminQueue& queue = adminQueue_ ? *adminQueue_ : recorded_;
    quillon::EndTitleEdit(files_, row, text, Categories().SelectedRecord(), queue, w_.RuntimeRef());
    // A close that happened while the edit let events run keeps the timer off.
    if (!w_.State().IsUnloading)
        c_.tmrUpdate->SetEnabled(true);
}

void MainIndex::ServerTimeChanged()
{
    model_.ServerTimeChanged(session_.ServerSeconds());
}

} // namespace quillon
