// Word-bar patterns: a title split into words, some marked by the input, the pattern built from
// them and run as a regular expression over the title.
#include "filter/RegularExpressions.h"
#include "filter/TitlePattern.h"
#include "filter/WordBar.h"

#include "FuzzInput.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view title = fuzz::Bytes(data + 1, size - 1);
    WordBar bar;
    bar.BuildWordBar(title);
    const std::size_t count = bar.Labels().size();
    for (std::size_t i = 0; count > 0 && i < 8; ++i)
        if (data[0] & (1u << i))
            bar.Click((i * 7 + data[0]) % count);
    bool useRange = false;
    const std::string pattern = BuildTitleRegex(bar, useRange);
    RegexLastMatch(pattern, title, true);
    RemoveEveryOccurrence(title, pattern);
    DigitRunsToPattern(title);
    return 0;
}
