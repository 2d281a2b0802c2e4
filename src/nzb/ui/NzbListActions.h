#pragma once
// The main list's NZB commands on the window: "Download" (mnuNzbActions) and "Add To Clipboard"
// (mnuClipboardActions 0). They read the selected rows of lvFiles in list order, scroll each into
// view while it is handled and deselect it afterwards.
#include "base/LocalStore.h"
#include "index/MainList.h"
#include "nzb/Download.h"
#include "nzb/RandomSequence.h"

#include <filesystem>
#include <string>
#include <vector>

class QAbstractItemView;

namespace quillon {

// The selected rows of the view as 1-based list indexes, in list order.
std::vector<std::size_t> SelectedListIndexes(const QAbstractItemView& lvFiles);

// The Download action. The written document goes to the NZB program named in Control.ini
// (`NzbExternal`), or to the text viewer; nothing is opened when no document was written.
DownloadOutcome DownloadSelectedRows(QAbstractItemView& lvFiles, const MainList& rows, const FetchNzbFunction& fetch,
    const LocalStore& store, RandomSequence& random);

// "Add To Clipboard": each selected row's clipboard line is appended. Returns how many were
// added; the caller then enables "Clear Clipboard" and updates the count label.
std::size_t AddSelectedRowsToClipboard(
    QAbstractItemView& lvFiles, const MainList& rows, std::vector<std::string>& clipboardLines);

} // namespace quillon
