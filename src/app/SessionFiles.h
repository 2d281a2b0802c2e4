#pragma once
// The files that carry a session over to the next run: the clipboard (cBoard.txt) and the
// category snapshot (Tmp/LastIndex). Read at start-up (and then deleted), written at shutdown.
#include "app/LocalStore.h"

#include <string>
#include <utility>
#include <vector>

namespace quillon {

// The clipboard lines of cBoard.txt (every CR LF separated piece that holds "|"), in file
// order; the file is deleted afterwards.
std::vector<std::string> TakeClipboardFile(const LocalStore& store);
// Writes every line followed by CR LF; an empty clipboard writes nothing.
bool SaveClipboardFile(const LocalStore& store, const std::vector<std::string>& lines);

// One line per category row: name, TAB, total text, CR LF.
using CategorySnapshotRow = std::pair<std::string, std::string>;
bool SaveCategorySnapshotFile(const LocalStore& store, const std::vector<CategorySnapshotRow>& rows);
// The snapshot's whole text, and the file deleted; "" when there is none.
std::string TakeCategorySnapshotFile(const LocalStore& store);

} // namespace quillon
