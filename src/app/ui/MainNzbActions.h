#pragma once
// The main list's post commands in the window: "Download" (mnuNzbActions), "Report"
// (mnuReport) and the three clipboard commands (mnuClipboardActions 0 to 2; their sub-menu stays
// hidden, the clipboard window is reached by a double click on lblClipboard). The work itself is
// the NZB core's (nzb/ui/NzbListActions.h, nzb/Clipboard.h). It lives as a child of the window.
#include "app/ui/MainControls.h"
#include "nzb/Download.h"
#include "nzb/RandomSequence.h"

#include <QObject>

namespace quillon {

class frmMain;

class MainNzbActions : public QObject {
    Q_OBJECT
public:
    MainNzbActions(frmMain& window, NzbControls controls);

    DownloadOutcome Download();
    void AddToClipboard();
    void ShowClipboard();
    void ClearClipboard();
    void ReportSpam();

private:
    frmMain& w_;
    NzbControls c_;
    // One sequence for the whole run: documents written one after another use new draws, and
    // every run starts from the same state.
    RandomSequence random_;
};

// Creates the window's MainNzbActions (object name "MainNzbActions") and connects its entries.
MainNzbActions& ConnectNzbActions(frmMain& window, NzbControls controls);

} // namespace quillon
