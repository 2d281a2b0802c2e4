/*
 * Presents the main list as a flat Qt table without copying its records. Row counts, titles and
 * cell text are asked of the list each time a view paints. The list's beforeChange and afterChange
 * hooks wrap every refill or sort in one model reset, and the destructor removes them again.
 * Header clicks are passed on to FilesColumnClick together with the shared program state.
 */
#include "index/ui/FilesModel.h"

#include "base/ProgramState.h"
#include "index/CategoryLoader.h"

#include <QStringDecoder>

namespace quillon {
namespace {

// Windows-1252 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kCp1252High[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

bool IsAscii(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

QString DisplayText(std::string_view bytes)
{
    // Pure ASCII takes the cheap Latin-1 path, which gives the same characters.
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Any invalid sequence means the bytes are not UTF-8. The whole title is then read again as
    // Windows-1252 instead of showing replacement characters.
    if (!utf8.hasError())
        return decoded;
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80..0x9F are looked up in the table. Every other byte keeps its own value as the
        // code point.
        text.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

FilesModel::FilesModel(MainList& list, ProgramState& state, QObject* parent)
    : QAbstractTableModel(parent)
    , list_(list)
    , state_(state)
{
    // The reset begins before the list changes and ends after it, so no view reads rows halfway
    // through. The header is refreshed as well because its icons come from the list.
    list_.beforeChange = [this] { beginResetModel(); };
    list_.afterChange = [this] {
        endResetModel();
        emit headerDataChanged(Qt::Horizontal, 0, kFilesColumns - 1);
    };
}

FilesModel::~FilesModel()
{
    // Cleared so that a list outliving the model never calls into the destroyed object.
    list_.beforeChange = nullptr;
    list_.afterChange = nullptr;
}

QModelIndex FilesModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only top-level cells inside the list's bounds exist; every other request gets an invalid
    // index.
    if (parent.isValid() || row < 0 || column < 0 || static_cast<std::size_t>(row) >= list_.RowCount()
        || column >= kFilesColumns)
        return {};
    return createIndex(row, column);
}

Qt::ItemFlags FilesModel::flags(const QModelIndex& index) const
{
    // Rejects indexes from another model as well as ones left over from before a shrinking reset.
    if (!index.isValid() || index.model() != this || static_cast<std::size_t>(index.row()) >= list_.RowCount()
        || index.column() >= kFilesColumns)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

int FilesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(list_.RowCount());
}

int FilesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kFilesColumns;
}

bool FilesModel::HasNfo(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < list_.RowCount()
        && list_.Record(static_cast<std::size_t>(row)).hasNfo;
}

QVariant FilesModel::data(const QModelIndex& index, int role) const
{
    // An index can outlive a reset, so its row is checked against the current count.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= list_.RowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<FilesColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (column == FilesColumn::Name)
            return DisplayText(list_.Title(row));
        // The other columns are Latin-1 text that the list formats at paint time.
        return QString::fromLatin1(list_.CellText(row, column));
    case Qt::DecorationRole:
        // With no image callback installed, no cell shows an icon.
        if (!image)
            return {};
        if (column == FilesColumn::Name)
            return image(33);
        if (column == FilesColumn::Nfo && HasNfo(index.row()))
            return image(34);
        return {};
    case Qt::ToolTipRole:
        if (column == FilesColumn::Nfo && HasNfo(index.row()))
            return QStringLiteral("Double Click To View Nfo File.");
        return {};
    case Qt::TextAlignmentRole:
        if (column == FilesColumn::Size || column == FilesColumn::Age)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant FilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kFilesColumns)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kFilesHeaders[section]);
    // An empty key or a key that yields a null icon falls through to no decoration.
    if (role == Qt::DecorationRole && headerIcon) {
        const std::string& key = list_.HeaderIcons()[static_cast<std::size_t>(section)];
        if (!key.empty()) {
            const QIcon icon = headerIcon(QString::fromStdString(key));
            if (!icon.isNull())
                return icon;
        }
    }
    if (role == Qt::TextAlignmentRole && (section == 1 || section == 2))
        return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

void FilesModel::ServerTimeChanged(long long serverSeconds)
{
    // An unchanged clock repaints nothing. Otherwise only column 2 of every row is announced as
    // changed, which avoids a full reset.
    if (serverSeconds == list_.ServerSeconds())
        return;
    list_.SetServerSeconds(serverSeconds);
    if (list_.RowCount() > 0)
        emit dataChanged(index(0, 2), index(static_cast<int>(list_.RowCount()) - 1, 2), { Qt::DisplayRole });
}

void FilesModel::ColumnClicked(int section)
{
    // Sections outside the column range are ignored rather than cast to a FilesColumn.
    if (section < 0 || section >= kFilesColumns)
        return;
    FilesColumnClick(list_, state_, static_cast<FilesColumn>(section));
}

} // namespace quillon
