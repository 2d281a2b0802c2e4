#include "service/Service.h"

#include "service/Endpoints.h"

namespace quillon {

std::string GetGroupsXml(const ServiceContext& ctx)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::GetGroupsXml);
}

std::string GetServerTime(const ServiceContext& ctx)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::GetServerTime);
}

bool GetAdminStatus(const ServiceContext& ctx)
{
    const std::string reply = CallEndpoint(ctx.runtime, ctx.host, Row::GetAdminStatus, {ctx.installationKey});
    // The rights hold when the reply begins with the key; an empty key matches any reply.
    return reply.compare(0, ctx.installationKey.size(), ctx.installationKey) == 0;
}

void SendDebugState(const ServiceContext& ctx, std::string_view state)
{
    CallEndpoint(ctx.runtime, ctx.host, Row::SendDebugState, {ctx.installationKey, state});
}

std::string GetLatestNzbs(const ServiceContext& ctx, std::string_view lindex, std::string_view remoteName)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::GetLatestNzbs, {lindex, remoteName});
}

std::string FetchList(const ServiceContext& ctx, std::string_view index, std::string_view db)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::FetchList, {index, db});
}

std::string FetchListByPostId(const ServiceContext& ctx, std::string_view index, std::string_view db)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::FetchListByPostId, {index, db});
}

std::string DoSearch(const ServiceContext& ctx, std::string_view term)
{
    std::string lower(term);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return CallEndpoint(ctx.runtime, ctx.host, Row::DoSearch, {lower});
}

std::string GetHelpContent(const ServiceContext& ctx)
{
    return CallEndpoint(ctx.runtime, ctx.host, Row::GetHelpContent);
}

void ReportSpam(const ServiceContext& ctx, std::string_view tname, std::string_view postId, std::string_view group)
{
    CallEndpoint(ctx.runtime, ctx.host, Row::ReportSpam, {tname, postId, group, ctx.installationKey});
}

} // namespace quillon
