#pragma once
// The category snapshot (Tmp/LastIndex): it carries the category totals over to the next run.
// Read at start-up (and then deleted), written at shutdown.
#include "base/LocalStore.h"

#include <string>
#include <utility>
#include <vector>

namespace quillon {

// One line per category row: name, TAB, total text, CR LF.
using CategorySnapshotRow = std::pair<std::string, std::string>;
bool SaveCategorySnapshotFile(const LocalStore& store, const std::vector<CategorySnapshotRow>& rows);
// The snapshot's whole text, and the file deleted; "" when there is none.
std::string TakeCategorySnapshotFile(const LocalStore& store);

} // namespace quillon
