// tFilters.txt: the first half of the input is the file, the rest a title to test against it.
#include "filter/TitleFilters.h"

#include "FuzzInput.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::Bytes(data, size);
    const std::string_view file = input.substr(0, input.size() / 2);
    const std::string_view title = input.substr(input.size() / 2);
    const std::vector<std::string> shown = FiltersForWindow(file);
    FiltersFileText(shown);
    FiltersForMatching(file);
    const bool plain = IsTitleFiltered(file, title);
    const TitleFilterSet set(file);
    fuzz::Check(set.IsTitleFiltered(title) == plain);
    return 0;
}
