/*
 * Runs the Nzb Customiser window for one post: post information, totals for the checked files, the
 * buttons All, Clear, Flip and Export, a check list of the post's files, a strip of file-kind
 * filter pictures, and a Rar Peek / Rename From Filename context menu. ShowPostCustomiser creates
 * the window and calls FillListView. That call loads the post into the PostCustomiser member
 * through quillon::FillListView and resets the CustomListModel over it, then fills the info
 * labels, the picture strip and the totals. Check marks change through customiser_ from buttons,
 * check boxes, double clicks or picture clicks, and each path ends in RefreshSelectedSize, which
 * updates the totals and whether Export is enabled. A single eventFilter handles mouse events on
 * the pictures, the strip and the list viewport, and the window deletes itself when closed.
 */
#include "nzb/ui/frmCustomiser.h"

#include "app/ui/Icons.h"
#include "base/LocalStore.h"
#include "index/ui/FilesModel.h"
#include "nzb/ExternalPrograms.h"
#include "nzb/ui/CustomiserIcons.h"
#include "service/ui/frmListView.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <map>

namespace quillon {

// lvCustomMaker's rows: the customiser's files in reply order, each with a check box, its kind's
// picture and its size. Texts are made only for the rows that are painted.
class CustomListModel final : public QAbstractTableModel {
public:
    // Holds a reference to the window's own PostCustomiser; the model is a child of that window.
    CustomListModel(PostCustomiser& customiser, QObject* parent)
        : QAbstractTableModel(parent)
        , customiser_(customiser)
    {
    }

    // A check box changed through the list (row from 0).
    std::function<void(int row)> checkChanged;

    // Nothing changes between begin and end; this only makes views re-read the row count and every
    // cell after the customiser's contents are replaced.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Signals that column 0's check state changed on every row, for bulk changes such as All or
    // Flip. It is skipped on an empty list because index(-1, 0) would be invalid.
    void ChecksChanged()
    {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), { Qt::CheckStateRole });
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: indexes below a row have no rows.
        return parent.isValid() ? 0 : static_cast<int>(customiser_.RowCount());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const auto row = static_cast<std::size_t>(index.row());
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? DisplayText(customiser_.ShownName(row))
                                       : QString::fromLatin1(customiser_.SizeColumnText(row).c_str());
        // The check box and kind picture live only in column 0.
        if (index.column() != 0)
            return {};
        if (role == Qt::CheckStateRole)
            return customiser_.Row(row).checked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DecorationRole)
            return KindIcon(customiser_.Row(row).iconid);
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
            return false;
        // Any value other than Qt::Checked, PartiallyChecked included, unchecks the row.
        customiser_.SetChecked(static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
        emit dataChanged(index, index, { Qt::CheckStateRole });
        // Lets the window make the clicked row current and refresh the totals.
        if (checkChanged)
            checkChanged(index.row());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags base = QAbstractTableModel::flags(index);
        // Only the name column gets a user check box.
        if (index.isValid() && index.column() == 0)
            base |= Qt::ItemIsUserCheckable;
        return base;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Section 0 is "File Name" and every other section is "Size"; there are only two columns.
        return section == 0 ? QString("File Name") : QString("Size");
    }

private:
    // The kind numbers index the main window's image set.
    QIcon KindIcon(int kind) const
    {
        // Icons are cached per kind, in a mutable map because data() is const; kind 33 loads
        // ResourceBitmap(133) only once.
        auto found = icons_.find(kind);
        if (found == icons_.end())
            found = icons_.emplace(kind, QIcon(ResourceBitmap(100 + kind))).first;
        return found->second;
    }

    PostCustomiser& customiser_;
    mutable std::map<int, QIcon> icons_;
};

namespace {

constexpr int kButtonRowWidth = 410;
constexpr int kFilterGapPixels = 7; // 100 twips
constexpr int kListWidth = 540;

QLabel* Caption(const char* text, QWidget* parent)
{
    return new QLabel(text, parent);
}

QLabel* Value(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Values can be selected with the mouse for copying, but not edited.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

frmCustomiser::frmCustomiser(CustomiserContext context, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , context_(std::move(context))
{
    setObjectName("frmCustomiser");
    setWindowTitle("Nzb Customiser");
    setAttribute(Qt::WA_DeleteOnClose);
    // With no admin queue in the context, the window owns a RecordingAdminQueue and points the
    // context at it, so *context_.adminQueue is valid for the rename windows.
    if (!context_.adminQueue) {
        ownQueue_ = std::make_unique<RecordingAdminQueue>();
        context_.adminQueue = ownQueue_.get();
    }
    BuildWindow();
    // Opens at the main window's position.
    if (context_.mainWindow)
        move(context_.mainWindow->pos());
}

frmCustomiser::~frmCustomiser()
{
    // Runs before ownQueue_ is destroyed, so an open rename window is closed while the queue it
    // uses still exists.
    if (renameWindow_)
        renameWindow_->close(); // it queues through our admin queue
}

frmListView* frmCustomiser::RenameWindow() const
{
    // Only the most recently opened rename or listing window is tracked.
    return renameWindow_.data();
}

void frmCustomiser::BuildWindow()
{
    auto* postInfo = new QGroupBox("Post Info", this);
    postInfo->setObjectName("fraPostInfo");
    auto* infoGrid = new QGridLayout(postInfo);
    lblPoster = Value("lblPoster", postInfo);
    lblUsenetDate = Value("lblUsenetDate", postInfo);
    lblTotalDataSize = Value("lblTotalDataSize", postInfo);
    lblTotalParSize = Value("lblTotalParSize", postInfo);
    infoGrid->addWidget(Caption("Poster :", postInfo), 0, 0);
    infoGrid->addWidget(lblPoster, 0, 1);
    infoGrid->addWidget(Caption("Usenet Date :", postInfo), 1, 0);
    infoGrid->addWidget(lblUsenetDate, 1, 1);
    infoGrid->addWidget(Caption("Total Data Size :", postInfo), 2, 0);
    infoGrid->addWidget(lblTotalDataSize, 2, 1);
    infoGrid->addWidget(Caption("Total Par2 Size :", postInfo), 3, 0);
    infoGrid->addWidget(lblTotalParSize, 3, 1);

    auto* customInfo = new QGroupBox("Custom Nzb Info", this);
    customInfo->setObjectName("fraCustomNzbInfo");
    auto* customGrid = new QGridLayout(customInfo);
    lblCustomTotalFiles = Value("lblCustomTotalFiles", customInfo);
    lblCustomFileSize = Value("lblCustomFileSize", customInfo);
    customGrid->addWidget(Caption("Total Files :", customInfo), 0, 0);
    customGrid->addWidget(lblCustomTotalFiles, 0, 1);
    customGrid->addWidget(Caption("Total Size :", customInfo), 1, 0);
    customGrid->addWidget(lblCustomFileSize, 1, 1);

    picCustomNzbButtons = new QWidget(this);
    picCustomNzbButtons->setObjectName("picCustomNzbButtons");
    // The fixed size must be set before BuildButtonRow, which divides this width among the
    // buttons.
    picCustomNzbButtons->setFixedSize(kButtonRowWidth, 30);
    BuildButtonRow();

    lvCustomMaker = new QTreeView(this);
    lvCustomMaker->setObjectName("lvCustomMaker");
    lvCustomMaker->setRootIsDecorated(false);
    lvCustomMaker->setUniformRowHeights(true);
    lvCustomMaker->setAllColumnsShowFocus(true);
    lvCustomMaker->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCustomMaker->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCustomMaker->setIconSize(QSize(16, 16));
    lvCustomMaker->setMinimumWidth(kListWidth);
    lvCustomMaker->setMouseTracking(true);
    model_ = new CustomListModel(customiser_, this);
    lvCustomMaker->setModel(model_);
    lvCustomMaker->header()->setStretchLastSection(false);
    // 540 / 1.2 gives 450 px for the name and 540 / 7.7 gives 70 px for the size.
    lvCustomMaker->setColumnWidth(0, static_cast<int>(kListWidth / 1.2));
    lvCustomMaker->setColumnWidth(1, static_cast<int>(kListWidth / 7.7));
    // Mouse events for a tree view arrive at its viewport, so the filter is installed there.
    lvCustomMaker->viewport()->installEventFilter(this);
    // Runs after a check box click has already changed the customiser.
    model_->checkChanged = [this](int row) {
        lvCustomMaker->setCurrentIndex(model_->index(row, 0));
        RefreshSelectedSize();
    };
    connect(lvCustomMaker, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // A double click anywhere on a row toggles its check; the whole check column is then
        // refreshed, and the row is made current.
        customiser_.Toggle(static_cast<std::size_t>(index.row()));
        model_->ChecksChanged();
        lvCustomMaker->setCurrentIndex(model_->index(index.row(), 0));
        RefreshSelectedSize();
    });

    picCustomListFilter = new QWidget(this);
    picCustomListFilter->setObjectName("picCustomListFilter");
    picCustomListFilter->setFixedHeight(kFilterBitmapSize + 8);
    picCustomListFilter->setMouseTracking(true);
    picCustomListFilter->installEventFilter(this);
    // The strip and its first picture stay hidden until FillImageFilter fills them.
    picCustomListFilter->hide();
    auto* first = new QLabel(picCustomListFilter);
    first->setObjectName("picImageFilter");
    // This first label is never deleted; FillImageFilter reuses it as picture 0 and creates the
    // others on each fill.
    first->setProperty("Index", 0);
    first->setMouseTracking(true);
    first->installEventFilter(this);
    first->hide();
    picImageFilter.push_back(first);

    cmdClose = new QPushButton("Close", this);
    cmdClose->setObjectName("cmdClose");
    // With WA_DeleteOnClose set in the constructor, Close also deletes the window.
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    // The menu has no parent action; ListReleased enables Rar Peek and pops the menu up on a
    // right-button release.
    tmprar = new QMenu(this);
    tmprar->setObjectName("tmprar");
    mnuRarPeek = tmprar->addAction("Rar Peek");
    mnuRarPeek->setObjectName("mnuRarPeek");
    mnuRenameFromFilename = tmprar->addAction("Rename From Filename");
    mnuRenameFromFilename->setObjectName("mnuRenameFromFilename");
    connect(mnuRarPeek, &QAction::triggered, this, &frmCustomiser::RarPeek);
    connect(mnuRenameFromFilename, &QAction::triggered, this, &frmCustomiser::RenameFromFilename);

    auto* frames = new QHBoxLayout;
    frames->addWidget(postInfo, 3);
    frames->addWidget(customInfo, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(picCustomListFilter, 1);
    bottom->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addWidget(picCustomNzbButtons);
    layout->addWidget(lvCustomMaker, 1);
    layout->addLayout(bottom);
    // The window is the list width plus 24 px, which is 564 px.
    resize(kListWidth + 24, 520);
}

void frmCustomiser::BuildButtonRow()
{
    static constexpr const char* kCaptions[] = { "All", "Clear", "Flip", "Export" };
    // (410 - 10) / 4 = 100, so the buttons sit at x 0, 100, 200 and 300 and the last 10 px stay
    // empty.
    const int width = (picCustomNzbButtons->width() - 10) / 4;
    int left = 0;
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(kCaptions[i], picCustomNzbButtons);
        button->setObjectName("cmdCustomNzbButtons");
        button->setProperty("Index", i);
        button->setGeometry(left, 0, width, picCustomNzbButtons->height());
        left += width;
        connect(button, &QPushButton::clicked, this, [this, i] { ButtonClicked(i); });
        cmdCustomNzbButtons.push_back(button);
    }
    cmdCustomNzbButtons[3]->setToolTip("Export To Windows Default Nzb Handler");
    // Export starts disabled; RefreshSelectedSize sets it from exportEnabled.
    cmdCustomNzbButtons[3]->setEnabled(false);
}

bool frmCustomiser::FillListView(const CustomiserPost& post)
{
    // The post is kept so that Export and Rar Peek later work on the same post.
    post_ = post;
    const bool shown = quillon::FillListView(customiser_, context_.service, post_);
    // The model is reset even on failure, so the list shows whatever the customiser now holds.
    model_->Reset();
    if (!shown) {
        // On failure only the message is shown; ShowPostCustomiser then deletes the window.
        context_.shell.ShowMessage(kFileListError, MessageIcon::Information);
        return false;
    }
    ShowPostInfo();
    FillImageFilter();
    RefreshSelectedSize();
    return true;
}

void frmCustomiser::ShowPostInfo()
{
    lblPoster->setText(DisplayText(customiser_.PosterText()));
    lblUsenetDate->setText(QString::fromLatin1(customiser_.UsenetDateText().c_str()));
    lblTotalDataSize->setText(QString::fromLatin1(customiser_.DataTotalText().c_str()));
    lblTotalParSize->setText(QString::fromLatin1(customiser_.Par2TotalText().c_str()));
}

void frmCustomiser::FillImageFilter()
{
    // Deletes every picture except the permanent first one, keeping picImageFilter in step with
    // the labels.
    while (picImageFilter.size() > 1) {
        delete picImageFilter.back();
        picImageFilter.pop_back();
    }
    const std::vector<FilterPicture> pictures = quillon::FillImageFilter(customiser_.KindList());
    int left = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Picture 0 reuses the permanent label; the others get the same name, index, tracking and
        // filter it was given.
        QLabel* picture = i == 0 ? picImageFilter[0] : new QLabel(picCustomListFilter);
        if (i > 0) {
            picture->setObjectName("picImageFilter");
            picture->setProperty("Index", static_cast<int>(i));
            picture->setMouseTracking(true);
            picture->installEventFilter(this);
            picImageFilter.push_back(picture);
        }
        // White is masked out, which matches the white canvas FilterBitmap draws on.
        DrawIconBitmap(*picture, Qt::white, pictures[i].image);
        picture->setToolTip(QString::fromLatin1(pictures[i].tooltip.c_str()));
        // FilterPictureClicked reads this Tag back on a click.
        picture->setProperty("Tag", QString::fromLatin1(pictures[i].tag.c_str()));
        picture->setProperty("Image", pictures[i].image);
        picture->setFrameShape(QFrame::NoFrame);
        picture->move(left, 2);
        // Each label is 28 px wide and followed by a 7 px gap, so the pictures sit at x 0, 35, 70
        // and so on.
        left += picture->width() + kFilterGapPixels;
        picture->show();
    }
    // With no kinds the first label is hidden, but the strip itself is still shown.
    if (pictures.empty())
        picImageFilter[0]->hide();
    picCustomListFilter->show();
}

void frmCustomiser::RefreshSelectedSize()
{
    const CustomSelection selection = customiser_.refresh_custom_list_selected_size();
    // Button 3 is Export.
    cmdCustomNzbButtons[3]->setEnabled(selection.exportEnabled);
    lblCustomTotalFiles->setText(QString::fromLatin1(selection.countText.c_str()));
    lblCustomFileSize->setText(QString::fromLatin1(selection.sizeText.c_str()));
}

void frmCustomiser::RowsChanged()
{
    model_->ChecksChanged();
    RefreshSelectedSize();
}

void frmCustomiser::ButtonClicked(int index)
{
    // With no rows all four buttons do nothing, and the totals are not refreshed.
    if (customiser_.RowCount() == 0)
        return;
    switch (index) {
    case 0:
        customiser_.CheckAll();
        break;
    case 1:
        customiser_.ClearAll();
        break;
    case 2:
        customiser_.Flip();
        break;
    case 3: {
        CustomNzbHooks hooks;
        hooks.setBusy = [](bool busy) {
            if (busy)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        };
        hooks.critical = [this](const std::string& text) { context_.shell.ShowMessage(text, MessageIcon::Critical); };
        // The context's opener takes priority; otherwise the file goes to OpenNzbFile with a copy
        // of the Control.ini settings taken now.
        std::function<void(const std::string&)> open = context_.openDocument;
        if (!open) {
            const auto controlIni = context_.service.store.ControlIni();
            open = [controlIni](const std::string& path) { OpenNzbFile(path, controlIni); };
        }
        ExportCustomNzb(customiser_, context_.service, post_, context_.random, hooks, open);
        break;
    }
    default:
        // An unknown button index skips the refresh.
        return;
    }
    RowsChanged();
}

void frmCustomiser::FilterPictureClicked(const QString& tag)
{
    const QByteArray bytes = tag.toLatin1();
    // The picture's tag goes to the customiser as Latin-1 bytes, and all check marks and totals
    // are then refreshed.
    customiser_.CheckOnlyKind(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    RowsChanged();
}

void frmCustomiser::MarkFilterPicture(QLabel* picture)
{
    // At most one picture is framed; passing nullptr clears every frame.
    for (QLabel* each : picImageFilter)
        each->setFrameShape(each == picture ? QFrame::Box : QFrame::NoFrame);
}

void frmCustomiser::ListReleased(Qt::MouseButton button, const QPoint& globalPos)
{
    const QModelIndex current = lvCustomMaker->currentIndex();
    if (!current.isValid())
        return;
    const auto row = static_cast<std::size_t>(current.row());
    // Rar Peek is enabled on every release, left or right, from the current row's file name and
    // kind.
    mnuRarPeek->setEnabled(RarPeekEnabled(customiser_.ShownName(row), customiser_.Row(row).iconid));
    // Only a right-button release opens the menu.
    if (button == Qt::RightButton)
        tmprar->popup(globalPos);
}

void frmCustomiser::RenameFromFilename()
{
    const QModelIndex current = lvCustomMaker->currentIndex();
    if (!current.isValid())
        return;
    const std::string rowText = customiser_.ShownName(static_cast<std::size_t>(current.row()));
    // The window gets the admin queue, the rename target and the current row's shown name.
    auto* window = new frmListView(*context_.adminQueue, context_.renameTarget, rowText);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SetCaption(std::string(kRenameCaptionPrefix) + rowText);
    window->FillPictureBox(rowText);
    window->show();
    // Only the newest window is tracked; an earlier one stays open on its own.
    renameWindow_ = window;
}

void frmCustomiser::RarPeek()
{
    const QModelIndex current = lvCustomMaker->currentIndex();
    // peeking_ stops a second peek from starting while events are processed during the first.
    if (!current.isValid() || !context_.rarPeek || peeking_)
        return;
    const auto row = static_cast<std::size_t>(current.row());
    const std::string fileName = customiser_.ShownName(row);
    // Window events run while the session waits: the user may close this window meanwhile, so
    // everything needed afterwards is held here.
    const QPointer<frmCustomiser> self(this);
    const MessagePeek peek = context_.rarPeek;
    const ServiceContext service = context_.service;
    const CustomiserPost post = post_;
    peeking_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The peek takes a 1-based file number, so row 0 is file 1.
    const PostPeekOutcome outcome = PeekFileOfPost(service, post.nzb, static_cast<int>(row) + 1, peek);
    QApplication::restoreOverrideCursor();
    // If the window was destroyed during the wait, no members are touched, peeking_ included.
    if (!self)
        return;
    peeking_ = false;
    if (!IsPeekListing(outcome.result))
        return; // no NZB or no such file: nothing; a failed peek has shown its message
    // The listing window is built from the values saved before the wait.
    auto* window = new frmListView(*context_.adminQueue, context_.renameTarget, fileName);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SetCaption(std::string(kViewCaptionPrefix) + fileName);
    window->FillListView(outcome.result);
    window->show();
    renameWindow_ = window;
}

bool frmCustomiser::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Filter pictures are recognised by their object name, whatever their index.
    if (auto* picture = qobject_cast<QLabel*>(watched); picture && picture->objectName() == "picImageFilter") {
        if (type == QEvent::MouseButtonRelease) {
            FilterPictureClicked(picture->property("Tag").toString());
            // A release on a picture is consumed, so the label does nothing more with it.
            return true;
        }
        // Hovering frames the picture under the mouse; leaving it or losing focus clears the
        // frame.
        if (type == QEvent::Enter || type == QEvent::MouseMove)
            MarkFilterPicture(picture);
        else if (type == QEvent::FocusOut || type == QEvent::Leave)
            MarkFilterPicture(nullptr);
    } else if (watched == picCustomListFilter && type == QEvent::MouseMove) {
        // Moving over the strip's gaps clears any frame.
        MarkFilterPicture(nullptr);
    } else if (watched == lvCustomMaker->viewport()) {
        if (type == QEvent::MouseMove)
            MarkFilterPicture(nullptr);
        else if (type == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The release is passed on without being consumed, so the view still handles it after
            // ListReleased.
            ListReleased(mouse->button(), mouse->globalPosition().toPoint());
        }
    }
    // Every event not consumed above goes on to its target.
    return QWidget::eventFilter(watched, event);
}

frmCustomiser* ShowPostCustomiser(const std::optional<CustomiserPost>& current, CustomiserContext context)
{
    // No current post means no window and a null result.
    if (!current)
        return nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* window = new frmCustomiser(std::move(context));
    const bool shown = window->FillListView(*current);
    QApplication::restoreOverrideCursor();
    if (!shown) {
        // The window was never shown, so it is deleted here; a shown window deletes itself on
        // close through WA_DeleteOnClose.
        delete window;
        return nullptr;
    }
    window->show();
    // The pointer is valid only until the user closes the window.
    return window;
}

} // namespace quillon
