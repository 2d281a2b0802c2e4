#pragma once
// "View Files" (mnuNzbViewFiles) in the main window: the post customiser for lvFiles' current
// post, with Rename reaching back into the main list.
class QTreeView;

namespace quillon {

class frmCustomiser;
class frmMain;
class RandomSequence;

// Opens the customiser for the post of lvFiles' current row; null when there is none or the
// service gave no file list. `random` is the sequence the Download action draws from.
frmCustomiser* ViewFiles(frmMain& window, QTreeView* lvFiles, RandomSequence& random);

} // namespace quillon
