// NZB documents as the service's archives hold them: the entries taken out, the marker put in,
// the document assembled in place.
#include "nzb/NzbDocument.h"

#include "FuzzInput.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view document = fuzz::Bytes(data, size);
    std::string entries = NzbEntriesFromText(document);
    std::string joined;
    AppendNzbEntries(joined, document);
    AppendNzbEntries(joined, document);
    RandomSequence random;
    InsertMarkerEntry(entries, "A Title (2024)", random);
    std::string inPlace = joined;
    MakeNzbDocumentInPlace(inPlace, random);
    BuildNzbDocument(joined, random);
    return 0;
}
