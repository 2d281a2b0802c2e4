/*
 * Runs a modal Qt dialog that lists the stored title filters in a one-column tree. The user can
 * add the line edit's text or remove the selected entry by double-clicking it. The whole list is
 * written back through SaveFilters after each add, each removal and again in done(). Each tree
 * item keeps its filter's raw bytes under a user data role, and Filters() returns those bytes
 * rather than the shown text. The Add button follows CanAddFilter on the typed length.
 */
#include "filter/ui/frmTitleFilters.h"

#include "filter/TitleFilters.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillon {
namespace {

// Saving reads this role, not the caption, because the caption is UTF-8-decoded text and may not
// give back the exact file bytes.
constexpr int kBytesRole = Qt::UserRole;
const char* const kRemoveTip = "Double Click To Remove";

QString FromBytes(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

frmTitleFilters::frmTitleFilters(LocalStore store, QWidget* parent)
    : QDialog(parent)
    , store_(std::move(store))
{
    setObjectName("frmTitleFilters");
    setWindowTitle("  Title Filters");
    setModal(true);
    resize(360, 320);

    lvGlobalFilters = new QTreeWidget(this);
    lvGlobalFilters->setObjectName("lvGlobalFilters");
    lvGlobalFilters->setRootIsDecorated(false);
    lvGlobalFilters->setSelectionMode(QAbstractItemView::SingleSelection);
    lvGlobalFilters->setHeaderLabels({ "Filter" });
    // Mouse events reach the tree's viewport, not the tree itself, so the filter has to sit on the
    // viewport for eventFilter to see double clicks.
    lvGlobalFilters->viewport()->installEventFilter(this);

    auto* lblAdd = new QLabel("Add Title Filter", this);
    auto* lblHint = new QLabel("(Min 3 Chars)", this);
    txtAddGlobalFilter = new QLineEdit(this);
    txtAddGlobalFilter->setObjectName("txtAddGlobalFilter");
    cmdAddTextFilter = new QPushButton("Add", this);
    cmdAddTextFilter->setObjectName("cmdAddTextFilter");
    cmdAddTextFilter->setEnabled(false);
    cmdAddTextFilter->setAutoDefault(false);

    auto* addRow = new QHBoxLayout;
    addRow->addWidget(lblAdd);
    addRow->addWidget(txtAddGlobalFilter, 1);
    addRow->addWidget(cmdAddTextFilter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvGlobalFilters, 1);
    layout->addLayout(addRow);
    layout->addWidget(lblHint);

    // The box's length decides after every change, typed or pasted.
    connect(txtAddGlobalFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        cmdAddTextFilter->setEnabled(CanAddFilter(static_cast<std::size_t>(text.size())));
    });
    connect(cmdAddTextFilter, &QPushButton::clicked, this, &frmTitleFilters::AddClicked);
    // Return adds only while the button is enabled, so the keyboard cannot get round the length
    // rule.
    connect(txtAddGlobalFilter, &QLineEdit::returnPressed, this, [this] {
        if (cmdAddTextFilter->isEnabled())
            AddClicked();
    });

    // This is the default reporter; callers may replace it before any save.
    reportSaveError = [this](const QString& message) { QMessageBox::critical(this, "Quillon", message); };

    // The dialog is centred on the primary screen and stays where it is when there is none.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
    // The layout is activated first so the tree already has its final width. For example, a width
    // of 339 gives a column of 300.
    layout->activate();
    lvGlobalFilters->setColumnWidth(0, static_cast<int>(lvGlobalFilters->width() / 1.13));
    // The filters are loaded last, after the tree and its column exist.
    AddCurrentFilters();
}

void frmTitleFilters::AddItem(const std::string& filterBytes)
{
    auto* item = new QTreeWidgetItem(lvGlobalFilters, { FromBytes(filterBytes) });
    item->setData(0, kBytesRole, QByteArray(filterBytes.data(), static_cast<qsizetype>(filterBytes.size())));
    item->setToolTip(0, kRemoveTip);
}

void frmTitleFilters::AddCurrentFilters()
{
    for (const std::string& filter : LoadWindowFilters(store_))
        AddItem(filter);
}

std::vector<std::string> frmTitleFilters::Filters() const
{
    std::vector<std::string> filters;
    for (int i = 0; i < lvGlobalFilters->topLevelItemCount(); ++i) {
        const QByteArray bytes = lvGlobalFilters->topLevelItem(i)->data(0, kBytesRole).toByteArray();
        filters.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return filters;
}

bool frmTitleFilters::SaveFilters()
{
    // The qualified name calls the free function that writes the file, not this member.
    if (quillon::SaveFilters(store_, Filters()))
        return true;
    if (reportSaveError)
        reportSaveError("Path/File access error: " + FromBytes(store_.TitleFiltersFile().string()));
    return false;
}

void frmTitleFilters::AddClicked()
{
    // The box's text exactly as typed: no trimming, no duplicate check.
    const QByteArray bytes = txtAddGlobalFilter->text().toUtf8();
    AddItem(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    cmdAddTextFilter->setEnabled(false);
    txtAddGlobalFilter->clear();
    SaveFilters();
}

void frmTitleFilters::RemoveSelected()
{
    const QList<QTreeWidgetItem*> selected = lvGlobalFilters->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting the item also takes it out of the tree. Under single selection the first selected
    // item is the only one.
    delete selected.front();
    SaveFilters();
}

bool frmTitleFilters::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvGlobalFilters->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        RemoveSelected();
        // Returning true consumes the double click, so the tree does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmTitleFilters::done(int result)
{
    // Every way the window goes away passes here: the close box (through reject), Escape,
    // accept and reject.
    SaveFilters();
    // Saving comes before the base done(), which hides the dialog.
    QDialog::done(result);
}

} // namespace quillon
