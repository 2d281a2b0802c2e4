#include "filter/LocalSearch.h"

#include "base/FileStore.h"
#include "filter/CaselessFinder.h"
#include "index/MappedFile.h"
#include "index/cSpeedString.h"

#include <vector>

namespace quillon {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kHeadEnd = ":|";

} // namespace

void ForEachSearchHit(std::string_view text, std::string_view term, const std::function<void(std::string_view)>& hit)
{
    // The term is looked for in the whole text at once; only lines that hold an occurrence are
    // cut out and checked. `lineStart` is always the start of a line.
    const CaselessFinder finder(term);
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        const std::size_t found = finder.Find(text, lineStart);
        if (found == std::string_view::npos)
            return;
        // The line holding the occurrence: after the last CR LF that starts at or before it.
        const std::size_t separator = text.rfind(kCrLf, found);
        if (separator != std::string_view::npos && separator >= lineStart) {
            lineStart = separator + kCrLf.size();
            if (lineStart > found)
                continue; // the occurrence starts inside the CR LF itself
        }
        std::size_t lineEnd = text.find(kCrLf, lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        // This is the line's first occurrence, so if it does not fit in the head none does.
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        const std::size_t headEnd = line.find(kHeadEnd);
        if (headEnd != std::string_view::npos && found + finder.Size() <= lineStart + headEnd + 1) {
            const bool hasCrLf = lineEnd < text.size();
            hit(text.substr(lineStart, line.size() + (hasCrLf ? kCrLf.size() : 0)));
        }
        lineStart = lineEnd + kCrLf.size();
    }
}

std::string GetLocalSearchResults(std::string_view baseText, std::string_view latestData, std::string_view term)
{
    // The hits are found first and gathered after, so the buffer is sized once.
    std::vector<std::string_view> hits;
    auto found = [&hits](std::string_view line) { hits.push_back(line); };
    ForEachSearchHit(baseText, term, found);

    // Second pass over the update text followed directly by the base text. Past the first CR LF
    // of the base text its lines are the first pass's lines again, whose hits the buffer already
    // holds, so only the update text and the line that joins it to the base text are read.
    const std::size_t lastCrLf = latestData.rfind(kCrLf);
    const std::size_t completeEnd = lastCrLf == std::string_view::npos ? 0 : lastCrLf + kCrLf.size();
    ForEachSearchHit(latestData.substr(0, completeEnd), term, found);
    const std::size_t baseFirstEnd = baseText.find(kCrLf);
    std::string joint(latestData.substr(completeEnd));
    joint += baseText.substr(0, baseFirstEnd == std::string_view::npos ? baseText.size() : baseFirstEnd + kCrLf.size());
    ForEachSearchHit(joint, term, found);

    std::size_t bytes = 0;
    for (const std::string_view line : hits)
        bytes += line.size() + kCrLf.size();
    cSpeedString results;
    results.Reserve(bytes, hits.size());
    std::string withCrLf;
    for (const std::string_view line : hits) {
        if (line.size() >= kCrLf.size() && line.substr(line.size() - kCrLf.size()) == kCrLf) {
            results.Append(line);
        } else {
            withCrLf.assign(line);
            withCrLf += kCrLf;
            results.Append(withCrLf);
        }
    }
    return results.TakeData();
}

std::string GetLocalSearchResults(const LocalStore& store, const clsCats& category, std::string_view term)
{
    const MappedFile base(FindNoCase(store.BaseDir(), category.LocalNameProper + ".txt"));
    return GetLocalSearchResults(base.Bytes(), category.LatestData.view(), term);
}

} // namespace quillon
