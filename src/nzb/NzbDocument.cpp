#include "nzb/NzbDocument.h"

#include "base/FileStore.h"
#include "base/LocalStore.h"
#include "nzb/FastFind.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quillon {
namespace {

constexpr std::string_view kFileTag = "<file";
constexpr std::string_view kFileTagBlank = "<file ";
constexpr std::string_view kXmlVersion = "xml version";
constexpr std::string_view kGeneratedStart = "<!-- Generated ";
constexpr std::string_view kSegmentsLine = "<segments>\r\n";

bool Contains(std::string_view text, std::string_view part)
{
    return FastContains(text, part);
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

// Where the entries start (every "<file", in order) and whether "xml version" occurs: one pass.
struct EntryScan {
    std::vector<std::size_t> starts;
    bool hasXmlVersion = false;
};

EntryScan ScanEntries(std::string_view entries)
{
    EntryScan scan;
    const NeedleSet marks { kFileTag, kXmlVersion };
    for (std::size_t from = 0;;) {
        const NeedleSet::Found found = marks.Next(entries, from);
        if (found.position == std::string_view::npos)
            return scan;
        if (found.which == 0) {
            scan.starts.push_back(found.position);
            from = found.position + kFileTag.size();
        } else {
            scan.hasXmlVersion = true;
            from = found.position + 1;
        }
    }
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

} // namespace

const std::array<std::string_view, kMarkerCount> kMarkerMessageIds = {
    "part1of1.Q7xK2mPz9RtB4vLw8NcY@news.quillon.example", // 104
    "part1of1.h3Jd8Fq$W1sZ6uTe0GkA@news.quillon.example", // 105
    "part1of1.Lm5Vb2Xc7Nz4Qa9Ws3Ed@news.quillon.example", // 106
    "part1of1.r8Ty&#x26;Ui1Op6As5Df2Gh9@news.quillon.example", // 107
    "part1of1.Zx4Cv7Bn0Mq3Wr6Ty9Ui@news.quillon.example", // 108
    "part1of1.k9Gf3Hd$Js7La1Qw5Er8@news.quillon.example", // 109
    "part1of1.Pn2Bm6Vc1Xz8Lk4Jh7Gf@news.quillon.example", // 110
    "part1of1.s5Ao9Ie3Uy7Tr1Ew&#x26;Qz4@news.quillon.example", // 111
    "part1of1.Wd8Fg2Hj6Kl0Zx5Cv9Bn@news.quillon.example", // 112
    "part1of1.e1Rt4Yu7Io0Pa3Sd6Fg9@news.quillon.example", // 113
    "part1of1.Nb6Vm3Cx9Zl2Kj5Hg8Fd@news.quillon.example", // 114
    "part1of1.t2Gy5Hu8Ji1Ko4Lp7Mq0@news.quillon.example", // 115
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
    entries.reserve(document.size());
    AppendNzbEntries(entries, document);
    return entries;
}

void AppendNzbEntries(std::string& entries, std::string_view document)
{
    if (document.empty())
        return; // an empty text splits into no pieces at all
    // One pass finds the separators and the two texts that decide about each piece. Neither of
    // those can run across a "<file " (their only "<" is their first byte).
    constexpr std::size_t kNone = std::string_view::npos;
    const NeedleSet marks { kFileTagBlank, kXmlVersion, kGeneratedStart };
    std::size_t pieceStart = 0;
    bool pieceHasXmlVersion = false;
    // The text before the first "<file " is the document's head (declaration, document type, root
    // tag), never an entry, even when the document has no XML declaration.
    bool isHead = true;
    std::size_t generatedAt = kNone;
    const auto takePiece = [&](std::size_t pieceEnd) {
        if (!pieceHasXmlVersion && !isHead)
            entries.append(kFileTagBlank)
                .append(document.substr(pieceStart, std::min(pieceEnd, generatedAt) - pieceStart));
    };
    for (std::size_t from = 0;;) {
        const NeedleSet::Found found = marks.Next(document, from);
        if (found.position == kNone) {
            takePiece(document.size());
            return;
        }
        from = found.position + 1;
        if (found.which == 0) {
            takePiece(found.position);
            pieceStart = from = found.position + kFileTagBlank.size();
            pieceHasXmlVersion = false;
            isHead = false;
            generatedAt = kNone;
        } else if (found.which == 1) {
            pieceHasXmlVersion = true;
        } else if (generatedAt == kNone) {
            generatedAt = found.position;
        }
    }
}

std::string GetNzbData(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    return NzbEntriesFromText(ReadWholeFile(file));
}

namespace {

// The marker entry ("<file" included) and the entry start it goes before: the position is
// drawn first, then the marker id.
struct PlacedMarker {
    std::size_t at = 0;
    std::string entry;
};

std::optional<PlacedMarker> DrawMarker(
    std::string_view text, const std::vector<std::size_t>& starts, RandomSequence& random)
{
    if (starts.empty())
        return std::nullopt;
    const int position = random.Draw(static_cast<int>(starts.size()));
    const int markerNumber = kFirstMarkerNumber + random.Draw(kMarkerCount) - 1;
    const std::size_t firstBegin = starts[0] + kFileTag.size();
    const std::size_t firstEnd = starts.size() > 1 ? starts[1] : text.size();
    std::optional<std::string> marker
        = MarkerEntry(text.substr(firstBegin, firstEnd - firstBegin), MarkerMessageId(markerNumber));
    if (!marker)
        return std::nullopt;
    marker->insert(0, kFileTag);
    return PlacedMarker { starts[static_cast<std::size_t>(position - 1)], std::move(*marker) };
}

} // namespace

std::optional<std::string> InsertMarkerEntry(
    std::string_view entries, std::string_view /*title*/, RandomSequence& random)
{
    const std::vector<std::size_t> starts = ScanEntries(entries).starts;
    const std::optional<PlacedMarker> marker = DrawMarker(entries, starts, random);
    if (!marker)
        return std::nullopt;
    // The marker stands directly before entry r; the text before the first "<file" is dropped.
    std::string block;
    block.reserve(entries.size() + marker->entry.size());
    const std::size_t first = starts[0];
    block.append(entries.substr(first, marker->at - first)).append(marker->entry).append(entries.substr(marker->at));
    return block;
}

std::optional<NzbDocumentLayout> MakeNzbDocumentInPlace(std::string& text, RandomSequence& random)
{
    const EntryScan scan = ScanEntries(text);
    const std::optional<PlacedMarker> placed = DrawMarker(text, scan.starts, random);
    if (!placed)
        return std::nullopt;
    const std::string& marker = placed->entry;

    std::string header;
    if (!scan.hasXmlVersion) {
        for (std::string_view line : { kNzbHeaderLine1, kNzbHeaderLine2, kNzbHeaderLine3 })
            header.append(line).append(kCrLf);
    }
    std::string trailer;
    trailer.append(kCrLf).append(kGeneratedComment).append(kCrLf).append(kNzbClosingTag).append(kCrLf);

    // Final layout: header, entries before the drawn one, marker, the rest, trailer. The text
    // before the first "<file" is dropped. Both runs of entries move inside the one buffer.
    const std::size_t oldSize = text.size();
    const std::size_t dropped = scan.starts[0];
    const std::size_t markerAt = placed->at;
    const std::size_t headRun = markerAt - dropped;
    const std::size_t tailRun = oldSize - markerAt;
    const std::size_t newSize = header.size() + headRun + marker.size() + tailRun + trailer.size();
    if (newSize > oldSize)
        text.resize(newSize);
    char* bytes = text.data();
    const auto moveHead = [&] { std::memmove(bytes + header.size(), bytes + dropped, headRun); };
    const auto moveTail
        = [&] { std::memmove(bytes + header.size() + headRun + marker.size(), bytes + markerAt, tailRun); };
    if (header.size() >= dropped) { // both runs move right: the later one first
        moveTail();
        moveHead();
    } else {
        moveHead();
        moveTail();
    }
    std::memcpy(bytes, header.data(), header.size());
    std::memcpy(bytes + header.size() + headRun, marker.data(), marker.size());
    std::memcpy(bytes + newSize - trailer.size(), trailer.data(), trailer.size());
    text.resize(newSize);
    return NzbDocumentLayout { header.size(), newSize - trailer.size() };
}

std::optional<std::string> BuildNzbDocument(std::string& entries, RandomSequence& random)
{
    std::string document = entries;
    const std::optional<NzbDocumentLayout> layout = MakeNzbDocumentInPlace(document, random);
    if (!layout)
        return std::nullopt;
    entries.assign(document, layout->blockBegin, layout->blockEnd - layout->blockBegin);
    return document;
}

std::string NzbFileName(std::string_view title, std::size_t rowCount)
{
    return TitleFileName(title, rowCount < 2 ? ".Nzb" : " (M).Nzb");
}

std::string SaveMultiNzb(
    std::string& entries, std::size_t rowCount, std::string_view title, const LocalStore& store, RandomSequence& random)
{
    if (!Contains(entries, kFileTag))
        return {};
    const std::string fileName = NzbFileName(title, rowCount);
    // The document is made in the entries' own buffer, then cut back to the block.
    const std::optional<NzbDocumentLayout> layout = MakeNzbDocumentInPlace(entries, random);
    if (!layout)
        return {};
    const std::filesystem::path path = store.TmpDir() / fileName;
    const bool written = WriteFileAtomic(path, entries);
    entries.resize(layout->blockEnd);
    entries.erase(0, layout->blockBegin);
    return written ? path.string() : std::string();
}

} // namespace quillon
