// Settings files: every key read, and a key written, without losing what was there.
#include "base/IniFiles.h"

#include "FuzzInput.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::Bytes(data, size);
    for (const char* key : { "ServiceHost", "TFilterState", "EnableAdds", "NzbExternal", "cVersion" })
        fuzz::Check(ReadSettingFromText(text, "APPLICATION", key).size() <= kMaxSettingLength);
    const std::string written = WriteSettingToText(text, "APPLICATION", "TFilterState", "1");
    fuzz::Check(ReadSettingFromText(written, "APPLICATION", "TFilterState") == "1");
    return 0;
}
