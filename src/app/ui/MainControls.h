#pragma once
// The controls of frmMain that each of its parts works with. The window makes its controls and
// hands every part only the ones that part shows or watches; nothing else in the program reaches
// the window's controls (tests find them by their object names). The buttons that start-up adds
// (cmdAtoZ 1 to 26, cmdUserFilter 1 and 2) appear in the window's lists the parts refer to.
#include "app/ui/WindowTimer.h"

#include <array>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeView;
class QTreeWidget;

namespace quillon {

// MainIndex: the two lists, the letter buttons and what a load resets.
struct IndexControls {
    QTreeWidget* lvCats;
    QTreeView* lvFiles;
    QTreeView* lvFilesDummy;
    const std::vector<QPushButton*>& cmdAtoZ; // 0 "#", 1..26 "A".."Z"
    QLineEdit* txtSearch;
    const std::array<QRadioButton*, 2>& lblSearchOption; // 0 "Group", 1 "Global"
    QComboBox* cboPoster;
    QCheckBox* chkSubsSample;
    QLabel* lblStatusText;
    WindowTimer* tmrDots;
    WindowTimer* tmrFilterDots;
    WindowTimer* tmrUpdate;
    QAction* mnuNzbViewFiles;
    QMenu* mnutmp; // the main list's right-click menu
};

// MainFilterActions: the word bar, the poster choice and the search row.
struct FilterControls {
    QTreeView* lvFiles;
    QTreeView* lvFilesDummy;
    const std::vector<QPushButton*>& cmdAtoZ;
    QLineEdit* txtSearch;
    QPushButton* cmdSearch;
    const std::array<QRadioButton*, 2>& lblSearchOption;
    QComboBox* cboPoster;
    QCheckBox* chkRange;
    QLabel* lblWord;
    const std::vector<QPushButton*>& cmdUserFilter; // 0 "Apply", 1 "Undo", 2 "Edit"
    WindowTimer* tmrPosterFilter;
    WindowTimer* tmrUpdate;
};

// MainNzbActions: the main list and its post commands.
struct NzbControls {
    QTreeView* lvFiles;
    QAction* mnuNzbViewFiles;
    QAction* mnuNzbActions;
    QAction* mnuReport;
    const std::array<QAction*, 3>& mnuClipboardActions; // 0 add, 1 show, 2 clear
};

// MainAdminActions: the Admin menu, the list it changes and the refresh it holds back.
struct AdminControls {
    QTreeView* lvFiles;
    QAction* mnuDelete;
    QAction* mnuDeleteAndBanPoster;
    QAction* mnuRecreateBaseFile;
    QAction* mnuCreateFileIndex;
    WindowTimer* tmrUpdate;
};

} // namespace quillon
