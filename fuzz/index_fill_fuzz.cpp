// Index lines as the service and the base archives hold them, and the fill of the main list
// (category lists, update lists and the global search reply all go through it).
#include "index/Fill.h"
#include "index/IndexLine.h"

#include "FuzzInput.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::Bytes(data, size);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find("\r\n", start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (const auto fields = ParseIndexLine(line)) {
            const clsNzbListItems item = MakeListItem(line, *fields, "alt.binaries.test");
            PostDateSeconds(item.PostDate);
        }
        start = end + 2;
    }
    PosterList posters;
    FillOptions options;
    options.stretches = 1;
    options.titleFilter = [](std::string_view title) { return title.size() % 7 == 0; };
    for (const std::string_view remoteName : { std::string_view("alt.binaries.test"), std::string_view() }) {
        const auto rows = FillRows(SharedText(std::string(text)), remoteName, posters, options);
        fuzz::Check(rows.has_value());
    }
    return 0;
}
