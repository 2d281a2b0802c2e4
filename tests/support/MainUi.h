/*
 * Wraps a window object and returns its controls by object name and type, either singly or as
 * lists ordered by their Index property, so tests drive and read the window only as a user's tool
 * would. Each accessor is a one-line call to One or Indexed. No lookup is cached, so every call
 * searches the window's child tree again and also sees controls created after the wrapper was
 * made. Ui is a shorthand that builds the wrapper for a window.
 */
#pragma once
// frmMain's controls found by their object names, the way a user's tool sees the window: no
// test reaches into the window's members. Controls that share a name (cmdAtoZ, lblSearchOption,
// mnuprefs, ...) come in the order of their "Index" property.
#include "app/ui/WindowTimer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace quillon::testing {

// Holds only a reference to the window, so a MainUi must not outlive the window it wraps.
class MainUi {
public:
    explicit MainUi(QObject& window)
        : w_(window)
    {
    }

    // Each single-control getter returns nullptr when no child has that name and type. A child
    // with the right name but a different type is not found.
    QTreeWidget* lvCats() const { return One<QTreeWidget>("lvCats"); }
    QTreeView* lvFiles() const { return One<QTreeView>("lvFiles"); }
    QTreeView* lvFilesDummy() const { return One<QTreeView>("lvFilesDummy"); }
    std::vector<QPushButton*> cmdAtoZ() const { return Indexed<QPushButton>("cmdAtoZ"); }
    QLineEdit* txtSearch() const { return One<QLineEdit>("txtSearch"); }
    QPushButton* cmdSearch() const { return One<QPushButton>("cmdSearch"); }
    std::vector<QRadioButton*> lblSearchOption() const { return Indexed<QRadioButton>("lblSearchOption"); }
    QComboBox* cboPoster() const { return One<QComboBox>("cboPoster"); }
    QCheckBox* chkSubsSample() const { return One<QCheckBox>("chkSubsSample"); }
    QCheckBox* chkRange() const { return One<QCheckBox>("chkRange"); }
    // Because this goes through One, it returns the outer control named lblWord and not the word
    // labels nested inside it that share the name.
    QLabel* lblWord() const { return One<QLabel>("lblWord"); }
    QWidget* picFilterButtonsHolder() const { return One<QWidget>("picFilterButtonsHolder"); }
    std::vector<QPushButton*> cmdUserFilter() const { return Indexed<QPushButton>("cmdUserFilter"); }
    QStatusBar* StatusBar1() const { return One<QStatusBar>("StatusBar1"); }
    QWidget* picStatusText() const { return One<QWidget>("picStatusText"); }
    QLabel* lblStatusText() const { return One<QLabel>("lblStatusText"); }
    QWidget* picProgressbar() const { return One<QWidget>("picProgressbar"); }
    QProgressBar* ProgressBar1() const { return One<QProgressBar>("ProgressBar1"); }
    QWidget* picTotalNzbs() const { return One<QWidget>("picTotalNzbs"); }
    QLabel* lblTotalNzbs() const { return One<QLabel>("lblTotalNzbs"); }
    QWidget* picFreeSpace() const { return One<QWidget>("picFreeSpace"); }
    QLabel* lblClipboard() const { return One<QLabel>("lblClipboard"); }
    // Timers are found the same way as widgets, so each must be a QObject child of the window
    // under this object name.
    WindowTimer* tmrServer() const { return One<WindowTimer>("tmrServer"); }
    WindowTimer* tmrUpdate() const { return One<WindowTimer>("tmrUpdate"); }
    WindowTimer* tmrDots() const { return One<WindowTimer>("tmrDots"); }
    WindowTimer* tmrFilterDots() const { return One<WindowTimer>("tmrFilterDots"); }
    WindowTimer* tmrPosterFilter() const { return One<WindowTimer>("tmrPosterFilter"); }
    WindowTimer* tmrAddsPos() const { return One<WindowTimer>("tmrAddsPos"); }

    QMenu* mnuFile() const { return One<QMenu>("mnuFile"); }
    QAction* mnuExit() const { return One<QAction>("mnuExit"); }
    QMenu* mnuPreferences() const { return One<QMenu>("mnuPreferences"); }
    // These entries come back sorted by their Index property.
    std::vector<QAction*> mnuprefs() const { return Indexed<QAction>("mnuprefs"); }
    QMenu* mnuNntpProviders() const { return One<QMenu>("mnuNntpProviders"); }
    QAction* mnuNntpProvider() const { return One<QAction>("mnuNntpProvider"); }
    QMenu* mnuHelp() const { return One<QMenu>("mnuHelp"); }
    QAction* mnuHelpTopics() const { return One<QAction>("mnuHelpTopics"); }
    QMenu* mnutmp() const { return One<QMenu>("mnutmp"); }
    QAction* mnuNzbViewFiles() const { return One<QAction>("mnuNzbViewFiles"); }
    QMenu* mnuNzbActionsParent() const { return One<QMenu>("mnuNzbActionsParent"); }
    QAction* mnuNzbActions() const { return One<QAction>("mnuNzbActions"); }
    QMenu* mnuSpam() const { return One<QMenu>("mnuSpam"); }
    QAction* mnuReport() const { return One<QAction>("mnuReport"); }
    QMenu* mnuNzbClipBoard() const { return One<QMenu>("mnuNzbClipBoard"); }
    std::vector<QAction*> mnuClipboardActions() const { return Indexed<QAction>("mnuClipboardActions"); }
    QMenu* mnuAdmin() const { return One<QMenu>("mnuAdmin"); }
    QAction* mnuDelete() const { return One<QAction>("mnuDelete"); }
    QAction* mnuDeleteAndBanPoster() const { return One<QAction>("mnuDeleteAndBanPoster"); }
    QAction* mnuCreateFileIndex() const { return One<QAction>("mnuCreateFileIndex"); }
    QAction* mnuRecreateBaseFile() const { return One<QAction>("mnuRecreateBaseFile"); }

private:
    // The outermost control of that name (the word bar's labels are named after lblWord too).
    template <class Control> Control* One(const char* name) const
    {
        // findChildren searches recursively. A match whose parent carries the same name is
        // skipped, so an outer control wins over children named after it, and a match with no
        // parent always passes. The first match in findChildren's order is returned.
        for (Control* control : w_.findChildren<Control*>(name))
            if (!control->parent() || control->parent()->objectName() != name)
                return control;
        return nullptr;
    }

    template <class Control> std::vector<Control*> Indexed(const char* name) const
    {
        // Collects every child with this name and type, then sorts them by Index. stable_sort
        // keeps findChildren's order among equal indexes, and a missing Index property reads as 0.
        const QList<Control*> found = w_.findChildren<Control*>(name);
        std::vector<Control*> controls(found.begin(), found.end());
        std::stable_sort(controls.begin(), controls.end(), [](const Control* a, const Control* b) {
            return a->property("Index").toInt() < b->property("Index").toInt();
        });
        return controls;
    }

    QObject& w_;
};

// Returns the wrapper by value; the copy still refers to the same window.
inline MainUi Ui(QObject& window)
{
    return MainUi(window);
}

} // namespace quillon::testing
