/*
 * Shows the service's help reply as a list of topics with their texts. Load fetches the reply and
 * hands it to ShowContent, which parses it into top-level tree items that hold each topic's text
 * in their UserRole data. Changing the current item copies that text into the text pane.
 */
#include "app/ui/frmHelp.h"

#include "app/ui/frmMain.h"
#include "base/IniFiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillon {

frmHelp::frmHelp(frmMain& owner)
    : QDialog(&owner)
    , owner_(owner)
{
    setObjectName("frmHelp");
    setWindowTitle("Quillon Help");
    resize(700, 480);
    auto* splitter = new QSplitter(this);
    tvTopics_ = new QTreeWidget(splitter);
    tvTopics_->setObjectName("tvTopics");
    tvTopics_->setAccessibleName("Help topics");
    tvTopics_->setHeaderHidden(true);
    txtTopic_ = new QTextBrowser(splitter);
    txtTopic_->setObjectName("txtTopic");
    txtTopic_->setAccessibleName("Help text");
    txtTopic_->setOpenExternalLinks(true);
    splitter->setSizes({ 220, 480 });

    const std::string version = ReadCVersion(owner.Store().ControlIni());
    auto* versionLabel = new QLabel("Client Version : " + QString::fromStdString(version), this);
    versionLabel->setObjectName("lblVersion");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(versionLabel);

    connect(tvTopics_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when the tree has been cleared, and the pane then empties.
        txtTopic_->setPlainText(item ? item->data(0, Qt::UserRole).toString() : QString());
    });
}

void frmHelp::Load()
{
    ShowContent(GetHelpContent(owner_.Context()));
}

void frmHelp::ShowContent(std::string_view reply)
{
    tvTopics_->clear();
    QTreeWidgetItem* topic = nullptr;
    const QStringList lines = QString::fromUtf8(reply.data(), static_cast<int>(reply.size())).split('\n');
    // Trace: the lines "A|one", "two" and "B|three" give topic A with the text "one\ntwo" and
    // topic B with "three".
    for (QString line : lines) {
        // Strips the CR that remains from CR LF line ends after splitting on LF.
        if (line.endsWith('\r'))
            line.chop(1);
        // Only the first bar splits the line; any later bars stay in the topic's text.
        const int bar = line.indexOf('|');
        if (bar >= 0) {
            topic = new QTreeWidgetItem(tvTopics_, { line.left(bar).trimmed() });
            topic->setData(0, Qt::UserRole, line.mid(bar + 1));
            continue;
        }
        // Blank lines before the first topic are skipped. Other text before any topic goes to a
        // topic named "Help".
        if (line.trimmed().isEmpty() && !topic)
            continue;
        if (!topic) {
            topic = new QTreeWidgetItem(tvTopics_, { "Help" });
            topic->setData(0, Qt::UserRole, QString());
        }
        const QString text = topic->data(0, Qt::UserRole).toString();
        topic->setData(0, Qt::UserRole, text.isEmpty() ? line : text + "\n" + line);
    }
    for (int i = 0; i < tvTopics_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tvTopics_->topLevelItem(i);
        // Trimming drops the blank lines at the start and end of each topic's text.
        item->setData(0, Qt::UserRole, item->data(0, Qt::UserRole).toString().trimmed());
    }
    // Making the first topic current fires currentItemChanged, which shows its text. A reply with
    // no topics shows the fallback line instead.
    if (tvTopics_->topLevelItemCount() > 0)
        tvTopics_->setCurrentItem(tvTopics_->topLevelItem(0));
    else
        txtTopic_->setPlainText("No help is available at the moment.");
}

} // namespace quillon
