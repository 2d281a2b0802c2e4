#pragma once
// One category of the service and the rules that turn the service's name into the names the
// program shows and uses for its files.
#include "base/Text.h"

#include <string>
#include <string_view>

namespace quillon {

struct clsCats {
    std::string RemoteName; // field 0 of the category line, exactly as sent
    std::string Total; // reply text at creation; the number after a change
    std::string id;
    std::string LocalNameProper; // "___" -> "-", then "__" -> "."
    std::string LocalName; // "alt.binaries." -> "a.b."; shown in lvCats, the key of its row
    std::string RemoteListName; // "a.b." -> "alt.binaries."; names the local files
    SharedText LatestData; // the last update reply for the category
};

// "___" becomes "-", then "__" becomes "."; rewrites `name` and returns it.
std::string CleanCategoryName(std::string& name);
std::string LocalNameOf(std::string_view localNameProper);
std::string RemoteListNameOf(std::string_view localName);

// A record with the four names derived from the service's name.
clsCats MakeCategory(std::string_view remoteName, std::string_view total, std::string_view id);

} // namespace quillon
