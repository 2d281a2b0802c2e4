// One post's file list, NFO text and NZB archive, rebuilt from its identifiers.
#include "Endpoints.h"

#include "ZipWriter.h"

#include <cstdlib>

namespace standin {
namespace {

std::optional<Post> PostFor(DataStore& store, const Request& r)
{
    const std::string index = r.Param("index");
    // Only a non-empty run of digits is accepted, so "-1" or "12a" never reach atoll and give no
    // post.
    if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return store.FindPost(std::atoll(index.c_str()));
}

std::string GroupOf(DataStore& store, const Post& post)
{
    const auto located = LocatePost(post.remoteId);
    // The first of the located pair is used as a category position; a failed lookup at either step
    // leaves the group empty.
    const Category* category = located ? store.CategoryAt(located->first) : nullptr;
    return category ? category->name : std::string();
}

} // namespace

void RegisterPostEndpoints(Server& server, std::shared_ptr<DataStore> store)
{
    auto fileList = [store](const Request& r) {
        const std::optional<Post> post = PostFor(*store, r);
        return post ? Reply { FileListReply(*post) } : Reply { "Error: no such post" };
    };
    server.RouteAny("/vantor/FetchList.php", fileList);
    server.RouteAny("/vantor/FetchListByPostId.php", fileList);

    server.RouteAny("/vantor/FetchNfoByPostId.php", [store](const Request& r) {
        const std::optional<Post> post = PostFor(*store, r);
        // A post without an NFO gets an empty reply, the same as an unknown post.
        return post && post->nfo ? Reply { NfoText(*post), "text/plain" } : Reply { "" };
    });

    server.RouteAny("/vantor/FetchNzb.php", [store](const Request& r) {
        const std::optional<Post> post = PostFor(*store, r);
        if (!post)
            return Reply { "Nzb File Not Found On Server." };
        ZipWriter zip;
        // One entry named after the post id, deflated at Add's default level 6; the trailer is
        // appended after the finished archive.
        zip.Add(std::to_string(post->postId) + ".nzb", NzbDocument(*post, GroupOf(*store, *post)));
        return Reply { zip.Finish() + kZipTrailer, "application/zip" };
    });
}

} // namespace standin
