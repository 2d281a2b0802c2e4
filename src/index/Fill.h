#pragma once
// Turning a block of index lines into the main list's rows: one pass over the text, records of
// byte offsets into it, the title and poster filter hooks, the poster list's new names and the
// letters that follow a ":" in the data.
#include "index/MainList.h"
#include "index/PosterList.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

struct FillOptions {
    // IsTitleFiltered of the title filters while chkSubsSample is checked; empty otherwise.
    std::function<bool(std::string_view title)> titleFilter;
    // cboPoster's text when the fill runs with the poster filter on.
    std::optional<std::string> posterFilter;
    // Pending window events run after every `pumpEvery` counted lines; `pump` returns false
    // when a newer load has taken over, and the fill then stops and gives nothing.
    std::size_t pumpEvery = 1024;
    std::function<bool()> pump;
    // A large text is cut at line breaks into stretches parsed side by side: one per processor
    // but one on machines with four or more (or `stretches`, when not 0), none shorter than
    // `leastStretch` bytes. The rows come out as from one pass. `pump` runs on the calling
    // thread only; the options' hooks are called from every stretch's thread.
    std::size_t stretches = 0;
    std::size_t leastStretch = 8u << 20;
};

// Nothing when the fill was stopped by `pump`.
std::optional<FilledRows> FillRows(
    SharedText data, std::string_view categoryRemoteName, const PosterList& posters, const FillOptions& options);

} // namespace quillon
