#pragma once
// The title filter window: the user's list of title filters, kept in tFilters.txt. Every change
// is saved at once, and again when the window closes.
#include "base/LocalStore.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace quillon {

class frmTitleFilters : public QDialog {
    Q_OBJECT
public:
    explicit frmTitleFilters(LocalStore store, QWidget* parent = nullptr);

    QTreeWidget* lvGlobalFilters = nullptr;
    QLineEdit* txtAddGlobalFilter = nullptr;
    QPushButton* cmdAddTextFilter = nullptr;

    // Loads tFilters.txt into the list (lines of 3 characters or more).
    void AddCurrentFilters();
    // Writes the list back to tFilters.txt; false (after telling the user) when it failed.
    bool SaveFilters();

    // The filters as the list holds them, in order (bytes as in the file).
    std::vector<std::string> Filters() const;
    // How a failed save is reported; a message box unless replaced (tests replace it).
    std::function<void(const QString& message)> reportSaveError;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddItem(const std::string& filterBytes);
    void AddClicked();
    void RemoveSelected();

    LocalStore store_;
};

} // namespace quillon
