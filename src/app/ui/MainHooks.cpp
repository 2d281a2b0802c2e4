// The main window's default steps for the parts that other modules fill in: a plain category
// list, the category snapshot, the clipboard file, and the preference windows.
#include "app/Numbers.h"
#include "app/SessionFiles.h"
#include "app/ui/frmBrowse.h"
#include "app/ui/frmMain.h"
#include "filter/ui/frmTitleFilters.h"
#include "nzb/Clipboard.h"
#include "nzb/ExternalPrograms.h"
#include "nzb/ui/frmClipboard.h"

#include <QTreeWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {
namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::vector<std::string> Split(std::string_view text, std::string_view separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::string ShownName(std::string name)
{
    ReplaceAll(name, "___", "-");
    ReplaceAll(name, "__", ".");
    ReplaceAll(name, "alt.binaries.", "a.b.");
    return name;
}

// One row per category line of the reply ("name|total|...|id"); existing rows get the new total.
void FillCategories(frmMain& window, bool updateMode)
{
    const std::string reply = GetGroupsXml(window.Context());
    if (reply.find("\r\n") == std::string::npos)
        return;
    if (!updateMode)
        TakeCategorySnapshotFile(window.Store());
    double grandTotal = 0;
    for (const std::string& line : Split(reply, "\r\n")) {
        const std::vector<std::string> fields = Split(line, "|");
        if (fields.size() < 6)
            continue;
        const QString name = QString::fromStdString(ShownName(fields[0]));
        const QList<QTreeWidgetItem*> found = window.lvCats->findItems(name, Qt::MatchFixedString);
        QTreeWidgetItem* row = found.isEmpty() ? nullptr : found.front();
        if (!row) {
            row = new QTreeWidgetItem(window.lvCats, { name, QString::fromStdString(fields[1]) });
            row->setIcon(0, window.Images().Image(kCategoryImage));
        } else if (Val(fields[1]) != Val(row->text(1).toStdString())) {
            row->setText(1, QString::number(static_cast<std::int64_t>(Val(fields[1]))));
        }
        grandTotal += Val(row->text(1).toStdString());
    }
    window.ShowGrandTotal(std::to_string(static_cast<std::int64_t>(grandTotal)));
}

void SaveSnapshot(frmMain& window)
{
    std::vector<CategorySnapshotRow> rows;
    for (int i = 0; i < window.lvCats->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = window.lvCats->topLevelItem(i);
        rows.emplace_back(row->text(0).toStdString(), row->text(1).toStdString());
    }
    SaveCategorySnapshotFile(window.Store(), rows);
}

} // namespace

MainWindowHooks DefaultMainWindowHooks()
{
    MainWindowHooks hooks;
    hooks.loadCategoryList = FillCategories;
    hooks.saveCategorySnapshot = SaveSnapshot;
    hooks.loadClipboard = [](frmMain& window) { LoadClipboard(window.State().ClipboardLines, window.Store()); };
    hooks.saveClipboard = [](frmMain& window) { SaveClipboard(window.State().ClipboardLines, window.Store()); };
    hooks.loadDownloadWindow = [](frmMain& window) {
        LoadDownloadWindow(window.Store(),
            [&window](const std::string& message) { window.Shell().ShowMessage(message, MessageIcon::None); });
    };
    hooks.showTitleFilters = [](frmMain& window) {
        frmTitleFilters filters(window.Store(), &window);
        filters.exec();
    };
    hooks.showClipboard = [](frmMain& window) {
        ShowClipboard(window.State(), &window.Images(), &window, {});
        window.ShowClipboardCount();
    };
    hooks.showNzbHandler = [](frmMain& window) {
        frmBrowse browse(window);
        browse.exec();
    };
    hooks.openDocument = [](std::string_view address) { OpenDocument(std::string(address)); };
    return hooks;
}

} // namespace quillon
