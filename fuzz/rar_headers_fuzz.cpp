// RAR 4 and RAR 5 headers, as the listing reads them from a volume's first segment.
#include "peek/RarHeaders.h"

#include "FuzzInput.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::Bytes(data, size);
    FindRarSignature(bytes);
    const RarScan scan = ScanRarHeaders(bytes);
    for (const RarFileHeader& header : scan.files)
        fuzz::Check(header.name.size() <= bytes.size() * 4 + 16);
    DecodeRar4UnicodeName(bytes);
    return 0;
}
