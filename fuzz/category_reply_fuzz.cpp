// The service's category list reply, parsed fresh and as an update against a snapshot.
#include "index/CategoryList.h"

#include "FuzzInput.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply = fuzz::Bytes(data, size);
    CategoryList list;
    list.Parse(reply, false);
    const std::string snapshot = list.SnapshotText();
    list.Parse(reply, true, snapshot);
    CategoryList again;
    again.Parse(reply, false, reply.substr(0, reply.size() / 2));
    return 0;
}
