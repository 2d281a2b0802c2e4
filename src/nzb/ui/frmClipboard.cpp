/*
 * A modal dialog that takes over the clipboard while it is open. The constructor parses each
 * clipboard line into one checked row (name, size, age against the server clock, NFO mark), keeps
 * a record per row in records_ and stores that record's position on the row under kRecordRole; it
 * then empties ClipboardLines. HandBackRows re-adds each row's Raw line in row order. It runs from
 * done() and from the destructor, and handedBack_ makes it run once. Column widths are a fixed
 * fraction of the viewport and are reapplied on every show and resize.
 */
#include "nzb/ui/frmClipboard.h"

#include "app/ServerClock.h"
#include "app/ui/Icons.h"
#include "index/Formats.h"
#include "index/ui/FilesModel.h"
#include "nzb/Clipboard.h"

#include <QHeaderView>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillon {
namespace {

// These numbers match the order of kColumns.
enum Column { kName = 0, kSize = 1, kAge = 2, kNfo = 3 };
// The role that holds each row's position in records_.
constexpr int kRecordRole = Qt::UserRole + 1;

struct ColumnLayout {
    const char* caption;
    double widthDivisor;
    Qt::Alignment alignment;
};
// Each column is the viewport width divided by widthDivisor; with a 700 px viewport this gives
// 466, 77, 58 and 58 px.
constexpr ColumnLayout kColumns[] = {
    { "Nzb Name", 1.5, Qt::AlignLeft | Qt::AlignVCenter },
    { "Size", 9, Qt::AlignCenter },
    { "Age", 12, Qt::AlignCenter },
    { "Nfo", 12, Qt::AlignLeft | Qt::AlignVCenter },
};

// Copies every byte as Latin-1, embedded NULs included, because the length is passed explicitly.
QString Bytes(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

char DecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    // Falls back to '.' unless the system decimal point is a single ASCII character; a locale
    // whose decimal point is ',' gives ','.
    return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
}

std::chrono::sys_seconds ServiceClock(const std::string& serverTime)
{
    if (const auto parsed = ParseServerTime(serverTime))
        return parsed->at;
    // An unparsable server time falls back to the local system clock, truncated to seconds.
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

// Only these fields are copied; the record's other fields keep their defaults.
clsNzbListItems RecordOf(const ClipboardEntry& entry)
{
    clsNzbListItems record;
    record.RemoteId = entry.RemoteId;
    record.Raw = entry.Raw;
    record.RemotePostId = entry.RemotePostId;
    record.RemoteSavePath = entry.RemoteSavePath;
    record.PosterName = entry.PosterName;
    record.RemoteGroupName = entry.RemoteGroupName;
    record.PostDate = entry.PostDate;
    return record;
}

} // namespace

frmClipboard::frmClipboard(ProgramState& state, const ImageList* images, QWidget* mainWindow)
    : QDialog(mainWindow)
    , state_(state)
    , images_(images)
{
    setObjectName("frmClipboard");
    setWindowTitle("Clipboard");
    setModal(true);
    resize(720, 360);
    // Placed at the main window's top-left corner.
    if (mainWindow)
        move(mainWindow->pos());

    lvClipboard = new QTreeWidget(this);
    lvClipboard->setObjectName("lvClipboard");
    lvClipboard->setRootIsDecorated(false);
    lvClipboard->setUniformRowHeights(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvClipboard);

    SetUpColumns();
    // This runs in the constructor, so the clipboard is already emptied before exec() shows the
    // window.
    DisplayClipboard();

    connect(lvClipboard, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // The NFO icon is set only when images_ is non-null, so with no image list a double click
        // never calls viewNfo.
        if (item && viewNfo && !item->icon(kNfo).isNull())
            viewNfo(records_.at(static_cast<std::size_t>(item->data(kName, kRecordRole).toULongLong())));
    });
}

frmClipboard::~frmClipboard()
{
    HandBackRows();
}

const clsNzbListItems& frmClipboard::Record(int row) const
{
    const QTreeWidgetItem* item = lvClipboard->topLevelItem(row);
    // The record is reached through the index stored on the item, not through the row number.
    return records_.at(static_cast<std::size_t>(item->data(kName, kRecordRole).toULongLong()));
}

void frmClipboard::SetUpColumns()
{
    QStringList captions;
    for (const ColumnLayout& column : kColumns)
        captions << column.caption;
    lvClipboard->setHeaderLabels(captions);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        lvClipboard->headerItem()->setTextAlignment(i, kColumns[i].alignment);
    // The viewport width is not final yet; showEvent and resizeEvent apply the widths again.
    ApplyColumnWidths();
}

void frmClipboard::ApplyColumnWidths()
{
    const int width = lvClipboard->viewport()->width();
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        lvClipboard->setColumnWidth(i, static_cast<int>(width / kColumns[i].widthDivisor));
}

void frmClipboard::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ApplyColumnWidths();
}

void frmClipboard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ApplyColumnWidths();
}

void frmClipboard::DisplayClipboard()
{
    const std::chrono::sys_seconds serverTime = ServiceClock(state_.ServerTime);
    const char separator = DecimalSeparator();
    // A line that does not parse gets no row, so it is not among the lines handed back.
    for (const std::string& line : ClipboardPosts(state_.ClipboardLines)) {
        const std::optional<ClipboardEntry> entry = ParseClipboardLine(line);
        if (!entry)
            continue;
        auto* item = new QTreeWidgetItem(lvClipboard);
        item->setText(kName, DisplayText(entry->title));
        if (images_)
            item->setIcon(kName, images_->Image(kPostImage));
        // A missing or non-numeric size is shown as size 0.
        item->setText(kSize, Bytes(SizeText(FieldNumber(entry->sizeBytes).value_or(0), separator)));
        item->setText(kAge, Bytes(ClipboardAgeText(entry->PostDate, serverTime)));
        // The Nfo cell holds a single blank; its content is the icon and tooltip set below.
        item->setText(kNfo, " ");
        if (entry->hasNfo) {
            if (images_)
                item->setIcon(kNfo, images_->Image(kNfoImage));
            item->setToolTip(kNfo, kNfoToolTip);
        }
        for (int column : { kSize, kAge })
            item->setTextAlignment(column, Qt::AlignCenter);
        item->setCheckState(kName, Qt::Checked);
        // The stored value is the position the record is about to take in records_.
        item->setData(kName, kRecordRole, static_cast<qulonglong>(records_.size()));
        records_.push_back(RecordOf(*entry));
    }
    // While the window is open its rows are the clipboard.
    EmptyClipboard(state_.ClipboardLines);
}

void frmClipboard::HandBackRows()
{
    if (handedBack_)
        return;
    handedBack_ = true;
    // Every row is handed back whether it is checked or not, in row order.
    for (int row = 0; row < lvClipboard->topLevelItemCount(); ++row)
        AddToClipboard(state_.ClipboardLines, Record(row).Raw);
}

void frmClipboard::done(int result)
{
    // done() covers accept, reject and Escape; the destructor covers a window destroyed without
    // done(), and handedBack_ stops the second call.
    HandBackRows();
    QDialog::done(result);
}

void ShowClipboard(ProgramState& state, const ImageList* images, QWidget* mainWindow,
    std::function<void(const clsNzbListItems&)> viewNfo)
{
    frmClipboard window(state, images, mainWindow);
    window.viewNfo = std::move(viewNfo);
    // exec() blocks until the window closes; the stack window is then destroyed, and its rows have
    // already been handed back by done().
    window.exec();
}

} // namespace quillon
