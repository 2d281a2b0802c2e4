#pragma once
// What the service-backed commands share: the program folder's settings and files, the service
// context, the category list and a main list filled the way the window fills it.
#include "cli/Cli.h"

#include "base/LocalStore.h"
#include "base/ProgramState.h"
#include "base/Runtime.h"
#include "index/CategoryList.h"
#include "index/CategoryLoader.h"
#include "index/IndexService.h"
#include "index/MainList.h"
#include "index/PosterList.h"
#include "service/Service.h"

#include <memory>
#include <optional>

namespace quillon::cli {

class Session {
public:
    explicit Session(Invocation& call);
    ~Session();

    // Loads the category list as start-up does (fill mode; the snapshot file is left alone).
    // False (and a message) when the service gave no list.
    bool LoadCategories();
    // The row of a category given by its LocalName (letter case ignored) or its RemoteName.
    std::optional<std::size_t> FindCategory(std::string_view name) const;
    // Chooses the category (base archive refresh, update layer, fill). False on failure.
    bool Choose(std::size_t row);

    // The main list's rows, one line each.
    void PrintRows() const;

    Invocation& call;
    LocalStore store;
    ProgramState state;
    Runtime runtime;
    ServiceContext context;
    CategoryList categories;
    MainList files;
    PosterList posters;
    CategoryLoader& loader() { return *loader_; }

private:
    class View;
    std::unique_ptr<View> view_;
    std::unique_ptr<ServiceIndex> index_;
    std::unique_ptr<CategoryLoader> loader_;
};

} // namespace quillon::cli
