#pragma once
// What the service-backed commands share: the program folder's settings and files, and the main
// window's session (app/MainSession.h) driven from the command line. Loads draw nothing here;
// the commands print the list they leave.
#include "cli/Cli.h"

#include "app/MainSession.h"
#include "base/LocalStore.h"
#include "base/ProgramState.h"
#include "base/Runtime.h"
#include "service/Service.h"

#include <memory>
#include <optional>

namespace quillon::cli {

class Session {
public:
    explicit Session(Invocation& call);
    ~Session();

    // Loads the category list as start-up does (fill mode; the snapshot file is left alone) and
    // the server time. False (and a message) when the service gave no list.
    bool LoadCategories();
    // The row of a category given by its LocalName (letter case ignored) or its RemoteName.
    std::optional<std::size_t> FindCategory(std::string_view name) const;
    // Chooses the category (base archive refresh, update layer, fill). False on failure.
    bool Choose(std::size_t row);

    // The main list's rows, one line each.
    void PrintRows() const;

    ServiceContext Context() const { return main_->Context(); }
    MainSession& Main() { return *main_; }
    const CategoryList& Categories() const { return main_->Categories(); }
    const MainList& Files() const { return main_->Files(); }

    Invocation& call;
    LocalStore store;
    ProgramState state;
    Runtime runtime;

private:
    class View;
    std::unique_ptr<View> view_;
    std::unique_ptr<MainSession> main_;
};

} // namespace quillon::cli
