#pragma once
// "View Files" (mnuNzbViewFiles) in the main window: the post customiser for lvFiles' current
// post, with Rename reaching back into the main list.
namespace quillon {

class frmCustomiser;
class frmMain;
class RandomSequence;

// Opens the customiser for the main list's current post; null when there is none or the service
// gave no file list. `random` is the sequence the Download action draws from.
frmCustomiser* ViewFiles(frmMain& window, RandomSequence& random);

} // namespace quillon
