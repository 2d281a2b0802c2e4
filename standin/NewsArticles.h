#pragma once
// The articles of the generated posts, rebuilt from their message ids
// ("qs<RemotePostId>.<file>.<segment>of<segments>@news.quillon.invalid"): yEnc parts of the
// post's files. The first segment of a RAR volume begins with real RAR headers; which archive a
// post holds follows from its post id (see ArchiveOfPost).
#include "RarWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

class DataStore;
struct Post;

enum class ArchiveShape { Rar5Folder, Rar4Root, Rar4Discs, Rar5Password, Rar4Folder };

// The archive shape of a post: post id modulo 5, in the order of ArchiveShape.
ArchiveShape ArchiveShapeOf(std::int64_t postId);
// The first entries of a post's RAR set, as its first volume starts.
std::vector<RarEntry> ArchiveEntries(const Post& post);
// The first `bytes` bytes of the post's first RAR volume.
std::string ArchiveStart(const Post& post, std::size_t bytes);

// The article body (yEnc, CR LF lines, not dot-stuffed) for a generated message id; nothing
// when the id names no generated post's segment.
std::optional<std::string> GeneratedArticle(DataStore& store, const std::string& messageId);

} // namespace standin
