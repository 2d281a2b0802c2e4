// yEnc articles: one part decoded, and the whole peek path (first segment to RAR listing) with
// its files in a folder of the run's own.
#include "peek/YencDecoder.h"
#include "peek/cDecoder.h"

#include "FuzzInput.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view article = fuzz::Bytes(data, size);
    YencDecodePart(article);
    PrepareYencBlock(article);
    DecodePeekArticle(article, fuzz::WorkFolder());
    return 0;
}
