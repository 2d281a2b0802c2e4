#pragma once
// The help viewer: the topics of the service's help reply in a tree, the text of the chosen
// topic beside it, and the installed client version.
#include <QDialog>

#include <string_view>

class QTextBrowser;
class QTreeWidget;

namespace quillon {

class frmMain;

class frmHelp : public QDialog {
    Q_OBJECT
public:
    explicit frmHelp(frmMain& owner);
    // Fetches the help reply and shows it.
    void Load();
    // Shows a help reply: each line "Topic|Text" is a topic; other lines continue the text of
    // the topic before them.
    void ShowContent(std::string_view reply);

private:
    frmMain& owner_;
    QTreeWidget* tvTopics_ = nullptr;
    QTextBrowser* txtTopic_ = nullptr;
};

} // namespace quillon
