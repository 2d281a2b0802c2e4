/*
 * Builds the title rename window from Qt widgets and keeps it in step with a TitleRename state
 * object. Every click, hover or edit goes to the state first; then the affected parts are redrawn
 * from it: file rows, word labels, their colours, the new-name box and the buttons. Word labels
 * are rebuilt on each DrawWords, but lblWord[0] lives as long as the window. One event filter on
 * the labels, the panel and the list viewport routes mouse events back to the state. showingName_
 * keeps the text-changed handler from reacting to the window's own writes.
 */
#include "service/ui/frmListView.h"

#include "app/ui/Icons.h"
#include "index/ui/FilesModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillon {
namespace {

constexpr int kWordGapPixels = 7; // 100 twips
constexpr int kListWidth = 520;

// The state works on std::string, so text goes to it as UTF-8 bytes. Passing the size explicitly
// keeps any embedded NULs.
std::string Bytes(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// The two system colour constants map to palette roles. Any other value is read as packed
// 0x00BBGGRR with red in the low byte: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor SystemColour(std::uint32_t colour)
{
    const QPalette palette = QApplication::palette();
    if (colour == kColourButtonShadow)
        return palette.color(QPalette::Mid);
    if (colour == kColourButtonFace)
        return palette.color(QPalette::Button);
    return QColor(static_cast<int>(colour & 0xff), static_cast<int>((colour >> 8) & 0xff),
        static_cast<int>((colour >> 16) & 0xff));
}

} // namespace

frmListView::frmListView(AdminQueue& queue, RenameTarget target, std::string_view selectedFileRowText, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , queue_(queue)
    , target_(std::move(target))
{
    setObjectName("frmListView");
    BuildWindow();
    // Load has to follow BuildWindow because ShowNewName writes to txtNewName and cmdRename, which
    // must already exist.
    state_.Load(selectedFileRowText);
    ShowNewName();
    // Centres the window on the primary screen's free area. Without a screen, the window keeps its
    // default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmListView::BuildWindow()
{
    lvCustomMaker = new QTreeWidget(this);
    lvCustomMaker->setObjectName("lvCustomMaker");
    lvCustomMaker->setRootIsDecorated(false);
    lvCustomMaker->setHeaderLabels({ "File Name", "Size" });
    lvCustomMaker->setMinimumWidth(kListWidth);
    // Gives the name column 520 / 1.2 = 433 px and the size column 520 / 7.7 = 67 px.
    lvCustomMaker->setColumnWidth(0, static_cast<int>(kListWidth / 1.2));
    lvCustomMaker->setColumnWidth(1, static_cast<int>(kListWidth / 7.7));
    lvCustomMaker->setIconSize(QSize(16, 16));
    lvCustomMaker->setMouseTracking(true);
    lvCustomMaker->viewport()->installEventFilter(this);
    // A click counts only when it leaves the row selected. The row's top-level index is used as
    // the state's row index, which matches the order in which DrawFiles adds rows.
    connect(lvCustomMaker, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (!item || !item->isSelected())
            return;
        state_.ClickFileRow(static_cast<std::size_t>(lvCustomMaker->indexOfTopLevelItem(item)));
        ShowNewName();
    });

    picRenameFilters = new QWidget(this);
    picRenameFilters->setObjectName("picRenameFilters");
    picRenameFilters->setMinimumSize(kListWidth, 60);
    picRenameFilters->setMouseTracking(true);
    // Filtering the panel itself lets moves over its empty space reach MouseOverPanel.
    picRenameFilters->installEventFilter(this);
    // This first label starts hidden and is never deleted. DrawWords reuses it for word 0 and
    // takes its font metrics for every label's height.
    auto* first = new QLabel(picRenameFilters);
    first->setObjectName("lblWord");
    first->setProperty("Index", 0);
    first->hide();
    lblWord.push_back(first);

    txtNewName = new QLineEdit(this);
    txtNewName->setObjectName("txtNewName");
    txtNewName->setEnabled(false);
    // textChanged also fires on setText, which is why NewNameEdited checks showingName_.
    connect(txtNewName, &QLineEdit::textChanged, this, &frmListView::NewNameEdited);

    cmdRename = new QPushButton("Rename", this);
    cmdRename->setObjectName("cmdRename");
    connect(cmdRename, &QPushButton::clicked, this, &frmListView::Rename);
    cmdClose = new QPushButton("Close", this);
    cmdClose->setObjectName("cmdClose");
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(txtNewName, 1);
    buttons->addWidget(cmdRename);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvCustomMaker, 1);
    layout->addWidget(picRenameFilters);
    layout->addLayout(buttons);
    resize(kListWidth + 24, 420);
}

void frmListView::SetCaption(const std::string& caption)
{
    state_.SetCaption(caption);
    setWindowTitle(DisplayText(caption));
}

void frmListView::FillListView(std::string_view listing)
{
    state_.FillListView(listing);
    DrawFiles();
    DrawWords();
    ShowNewName();
}

void frmListView::FillPictureBox(std::string_view name)
{
    state_.FillPictureBox(name);
    DrawWords();
}

void frmListView::DrawFiles()
{
    lvCustomMaker->clear();
    for (const RenameFileRow& row : state_.Rows()) {
        auto* item = new QTreeWidgetItem(lvCustomMaker);
        item->setText(0, DisplayText(row.name));
        item->setText(1, QString::fromLatin1(row.sizeText.c_str()));
        // Each row's icon is the resource bitmap numbered 100 plus the row's kind.
        item->setIcon(0, QIcon(ResourceBitmap(100 + row.kind)));
    }
    // Leaves no row selected or current, so no file counts as picked until the user clicks one.
    lvCustomMaker->clearSelection();
    lvCustomMaker->setCurrentItem(nullptr);
}

void frmListView::DrawWords()
{
    // Element 0 stays; the others are made for the words.
    while (lblWord.size() > 1) {
        delete lblWord.back();
        lblWord.pop_back();
    }
    const std::vector<WordLabel>& labels = state_.Labels();
    lblWord[0]->setVisible(!labels.empty());
    // Each label is the panel width divided by kWordWidthDivisor wide, and the font height plus 6
    // px tall.
    const int width = static_cast<int>(picRenameFilters->width() / kWordWidthDivisor);
    const int height = lblWord[0]->fontMetrics().height() + 6;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        QLabel* label = i == 0 ? lblWord[0] : new QLabel(picRenameFilters);
        if (i > 0) {
            label->setObjectName("lblWord");
            label->setProperty("Index", static_cast<int>(i));
            lblWord.push_back(label);
        }
        label->setText(DisplayText(labels[i].Caption));
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        // WordLabelSlot places word i on a grid, and each slot step adds the size plus the 7 px
        // gap. For example, column 2 with width 100 lands at x = 2 × 107 = 214.
        const WordSlot slot = WordLabelSlot(i);
        label->setGeometry(static_cast<int>(slot.column) * (width + kWordGapPixels),
            static_cast<int>(slot.row) * (height + kWordGapPixels), width, height);
        label->show();
    }
    // The panel grows to fit the row of the last word's slot, but its minimum height never drops
    // below 60 px.
    const std::size_t rows = labels.empty() ? 0 : WordLabelSlot(labels.size() - 1).row + 1;
    picRenameFilters->setMinimumHeight(std::max(60, static_cast<int>(rows) * (height + kWordGapPixels)));
    DrawWordColours();
}

void frmListView::DrawWordColours()
{
    const std::vector<WordLabel>& labels = state_.Labels();
    // Stops at the shorter of the state's labels and lblWord, so it never indexes past the labels
    // that exist.
    for (std::size_t i = 0; i < labels.size() && i < lblWord.size(); ++i) {
        QLabel* label = lblWord[i];
        label->setFrameShape(labels[i].Marked ? QFrame::Box : QFrame::NoFrame);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, SystemColour(labels[i].BackColor));
        palette.setColor(QPalette::WindowText, SystemColour(labels[i].ForeColor));
        label->setPalette(palette);
        QFont font = label->font();
        font.setPointSize(labels[i].FontSize);
        label->setFont(font);
    }
}

void frmListView::ShowNewName()
{
    // The flag makes NewNameEdited ignore this write. setText runs only on a real change, so the
    // cursor is not reset needlessly.
    showingName_ = true;
    const QString text = DisplayText(state_.NewName());
    if (txtNewName->text() != text)
        txtNewName->setText(text);
    showingName_ = false;
    txtNewName->setEnabled(state_.NewNameEnabled());
    cmdRename->setEnabled(state_.RenameEnabled());
}

void frmListView::NewNameEdited(const QString& text)
{
    if (showingName_)
        return;
    // The change rule runs on every change of the text, typed or set.
    const int cursor = txtNewName->cursorPosition();
    // The state's rule may rewrite the text. When it does, the box shows the ruled text, and the
    // cursor is clamped to its new length so it stays in range.
    state_.SetNewName(Bytes(text));
    const QString ruled = DisplayText(state_.NewName());
    if (ruled != text) {
        showingName_ = true;
        txtNewName->setText(ruled);
        txtNewName->setCursorPosition(std::min(cursor, static_cast<int>(ruled.size())));
        showingName_ = false;
    }
}

void frmListView::Rename()
{
    // Works on a copy of the target, leaving target_ untouched. The copy's pumpEvents refreshes
    // the name box and processes events, so the window stays live while the state renames.
    RenameTarget target = target_;
    target.pumpEvents = [this] {
        ShowNewName();
        QCoreApplication::processEvents();
    };
    state_.Rename(queue_, target);
    ShowNewName();
}

bool frmListView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Word labels are recognised by object name. Their Index property, set by DrawWords, is their
    // position in lblWord and in the state's labels.
    if (auto* label = qobject_cast<QLabel*>(watched); label && label->objectName() == "lblWord") {
        const auto index = static_cast<std::size_t>(label->property("Index").toInt());
        if (type == QEvent::MouseButtonRelease) {
            state_.ClickWord(index);
            DrawWordColours();
            ShowNewName();
            // Releases on a word are consumed here; Enter and MouseMove fall through to the base
            // filter, so the labels still get them.
            return true;
        }
        if (type == QEvent::Enter || type == QEvent::MouseMove) {
            state_.MouseOverWord(index);
            DrawWordColours();
        }
    } else if (watched == picRenameFilters && type == QEvent::MouseMove) {
        state_.MouseOverPanel();
        DrawWordColours();
    } else if (watched == lvCustomMaker->viewport() && type == QEvent::MouseMove) {
        state_.MouseOverFiles();
        DrawWordColours();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillon
