/*
 * Each request calls the free function of the same name with a context fetched from context_ at
 * that call, so later settings changes apply.
 */
#include "index/IndexService.h"

namespace quillon {

bool ServiceIndex::UpdateBaseZipFile(std::string_view remoteListName, std::string_view localSizeText)
{
    // The quillon:: qualifier picks the free function rather than this member of the same name.
    return quillon::UpdateBaseZipFile(context_(), remoteListName, localSizeText);
}

std::string ServiceIndex::GetUpdateCount(std::string_view lindex, std::string_view remoteName)
{
    return quillon::GetUpdateCount(context_(), lindex, remoteName);
}

std::string ServiceIndex::GetLatestNzbs(std::string_view lindex, std::string_view remoteName)
{
    return quillon::GetLatestNzbs(context_(), lindex, remoteName);
}

} // namespace quillon
