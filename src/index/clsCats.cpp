/*
 * Derives a category's names from the service's name in a fixed chain. Underscore runs become
 * punctuation first. The "alt.binaries." prefix is then shortened for display and lengthened again
 * for the file names.
 */
#include "index/clsCats.h"

namespace quillon {

std::string CleanCategoryName(std::string& name)
{
    // "___" must be replaced before "__": the other order turns "x___y" into "x._y" instead of
    // "x-y".
    name = ReplaceAll(ReplaceAll(name, "___", "-"), "__", ".");
    return name;
}

std::string LocalNameOf(std::string_view localNameProper)
{
    return ReplaceAll(localNameProper, "alt.binaries.", "a.b.");
}

std::string RemoteListNameOf(std::string_view localName)
{
    return ReplaceAll(localName, "a.b.", "alt.binaries.");
}

clsCats MakeCategory(std::string_view remoteName, std::string_view total, std::string_view id)
{
    clsCats cat;
    cat.RemoteName = std::string(remoteName);
    cat.Total = std::string(total);
    cat.id = std::string(id);
    std::string proper(remoteName);
    cat.LocalNameProper = CleanCategoryName(proper);
    // Example: "alt.binaries.tv__hd___x" gives proper "alt.binaries.tv.hd-x", local "a.b.tv.hd-x"
    // and list name "alt.binaries.tv.hd-x".
    cat.LocalName = LocalNameOf(cat.LocalNameProper);
    cat.RemoteListName = RemoteListNameOf(cat.LocalName);
    return cat;
}

} // namespace quillon
