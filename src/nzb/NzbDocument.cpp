#include "nzb/NzbDocument.h"

#include "app/FileStore.h"
#include "app/LocalStore.h"

#include <vector>

namespace quillon {
namespace {

constexpr std::string_view kFileTag = "<file";
constexpr std::string_view kFileTagBlank = "<file ";
constexpr std::string_view kXmlVersion = "xml version";
constexpr std::string_view kGeneratedStart = "<!-- Generated ";
constexpr std::string_view kSegmentsLine = "<segments>\r\n";
constexpr std::size_t kMaxFileNameBytes = 255;

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

// Offsets of every "<file" in the text, in order.
std::vector<std::size_t> EntryStarts(std::string_view entries)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = entries.find(kFileTag); at != std::string_view::npos;
         at = entries.find(kFileTag, at + kFileTag.size()))
        starts.push_back(at);
    return starts;
}

// The marker entry, without its leading "<file", laid out like `firstEntry` (the text after the
// first entry's "<file"): its head with ".par2" made ".nfo", then one segment of 332 bytes.
std::optional<std::string> MarkerEntry(std::string_view firstEntry, std::string_view messageId)
{
    const std::size_t segmentsAt = firstEntry.find(kSegmentsLine);
    if (segmentsAt == std::string_view::npos)
        return std::nullopt;
    const std::string_view afterSegments = firstEntry.substr(segmentsAt + kSegmentsLine.size());
    const std::size_t quoteAt = afterSegments.find('"');
    if (quoteAt == std::string_view::npos)
        return std::nullopt;

    std::string marker = ReplaceAll(firstEntry.substr(0, segmentsAt), ".par2", ".nfo");
    marker.append(kSegmentsLine)
        .append(afterSegments.substr(0, quoteAt + 1))
        .append("332\" number=\"1\">")
        .append(messageId)
        .append("</segment>\r\n</segments>\r\n</file>\r\n");
    return marker;
}

bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name.size() <= kMaxFileNameBytes && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

const std::array<std::string_view, kMarkerCount> kMarkerMessageIds = {
    "part1of1.Q7xK2mPz9RtB4vLw8NcY@news.quillon.example",       // 104
    "part1of1.h3Jd8Fq$W1sZ6uTe0GkA@news.quillon.example",       // 105
    "part1of1.Lm5Vb2Xc7Nz4Qa9Ws3Ed@news.quillon.example",       // 106
    "part1of1.r8Ty&#x26;Ui1Op6As5Df2Gh9@news.quillon.example", // 107
    "part1of1.Zx4Cv7Bn0Mq3Wr6Ty9Ui@news.quillon.example",     // 108
    "part1of1.k9Gf3Hd$Js7La1Qw5Er8@news.quillon.example",     // 109
    "part1of1.Pn2Bm6Vc1Xz8Lk4Jh7Gf@news.quillon.example",     // 110
    "part1of1.s5Ao9Ie3Uy7Tr1Ew&#x26;Qz4@news.quillon.example", // 111
    "part1of1.Wd8Fg2Hj6Kl0Zx5Cv9Bn@news.quillon.example",     // 112
    "part1of1.e1Rt4Yu7Io0Pa3Sd6Fg9@news.quillon.example",     // 113
    "part1of1.Nb6Vm3Cx9Zl2Kj5Hg8Fd@news.quillon.example",     // 114
    "part1of1.t2Gy5Hu8Ji1Ko4Lp7Mq0@news.quillon.example",     // 115
};

std::string_view MarkerMessageId(int number)
{
    const int slot = number - kFirstMarkerNumber;
    if (slot < 0 || slot >= kMarkerCount)
        return {};
    return kMarkerMessageIds[static_cast<std::size_t>(slot)];
}

std::string NzbEntriesFromText(std::string_view document)
{
    std::string entries;
    if (document.empty())
        return entries; // an empty text splits into no pieces at all
    entries.reserve(document.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t next = document.find(kFileTagBlank, start);
        const std::string_view piece =
            document.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        if (!Contains(piece, kXmlVersion)) {
            const std::size_t generatedAt = piece.find(kGeneratedStart);
            entries.append(kFileTagBlank).append(piece.substr(0, generatedAt));
        }
        if (next == std::string_view::npos)
            break;
        start = next + kFileTagBlank.size();
    }
    return entries;
}

std::string GetNzbData(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    return NzbEntriesFromText(ReadWholeFile(file));
}

std::optional<std::string> InsertMarkerEntry(std::string_view entries, std::string_view /*title*/,
                                             RandomSequence& random)
{
    const std::vector<std::size_t> starts = EntryStarts(entries);
    if (starts.empty())
        return std::nullopt;
    const int count = static_cast<int>(starts.size());
    const int position = random.Draw(count);
    const int markerNumber = kFirstMarkerNumber + random.Draw(kMarkerCount) - 1;

    const std::size_t firstBegin = starts[0] + kFileTag.size();
    const std::size_t firstEnd = starts.size() > 1 ? starts[1] : entries.size();
    const std::optional<std::string> marker =
        MarkerEntry(entries.substr(firstBegin, firstEnd - firstBegin), MarkerMessageId(markerNumber));
    if (!marker)
        return std::nullopt;

    // The text before the first "<file" is dropped; the marker stands directly before entry r.
    const std::size_t markerAt = starts[static_cast<std::size_t>(position - 1)];
    std::string block;
    block.reserve(entries.size() - starts[0] + kFileTag.size() + marker->size());
    block.append(entries.substr(starts[0], markerAt - starts[0]))
        .append(kFileTag)
        .append(*marker)
        .append(entries.substr(markerAt));
    return block;
}

std::optional<std::string> BuildNzbDocument(std::string& entries, RandomSequence& random)
{
    if (!Contains(entries, kFileTag))
        return std::nullopt;
    const bool withHeader = !Contains(entries, kXmlVersion);
    std::optional<std::string> block = InsertMarkerEntry(entries, {}, random);
    if (!block)
        return std::nullopt;
    entries = std::move(*block);

    std::string document;
    document.reserve(entries.size() + 512);
    if (withHeader) {
        for (std::string_view line : {kNzbHeaderLine1, kNzbHeaderLine2, kNzbHeaderLine3})
            document.append(line).append(kCrLf);
    }
    document.append(entries).append(kCrLf);
    document.append(kGeneratedComment).append(kCrLf);
    document.append(kNzbClosingTag).append(kCrLf);
    return document;
}

std::string NzbFileName(std::string_view title, std::size_t rowCount)
{
    std::string name(title);
    name.append(rowCount < 2 ? ".Nzb" : " (M).Nzb");
    return name;
}

std::string SaveMultiNzb(std::string& entries, std::size_t rowCount, std::string_view title,
                         const LocalStore& store, RandomSequence& random)
{
    if (!Contains(entries, kFileTag))
        return {};
    const std::string fileName = NzbFileName(title, rowCount);
    if (!IsPlainFileName(fileName))
        return {};
    const std::optional<std::string> document = BuildNzbDocument(entries, random);
    if (!document)
        return {};
    const std::filesystem::path path = store.TmpDir() / fileName;
    if (!WriteFileAtomic(path, *document))
        return {};
    return path.string();
}

} // namespace quillon
