#pragma once
// The stand-in's posts, made up deterministically: everything about a post follows from the
// seed, its category and its number, so the generator writes only the category indexes and the
// endpoints rebuild any post (file list, NFO, NZB) from its identifiers.
//
// Identifiers: category c (from 0) owns RemoteIds (c + 1) * kIdStride + k for its posts
// k = 1..posts; the post's RemotePostId is RemoteId + kPostIdOffset.
//
// Segment message ids have the form "qs<RemotePostId>.<file>.<segment>of<segments>@news.quillon.invalid"
// (file and segment from 1), so a news server standing in beside the service can rebuild what
// each article holds from the id alone.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

inline constexpr std::int64_t kIdStride = 10'000'000;
inline constexpr std::int64_t kPostIdOffset = 1'000'000'000;
// Post dates end here (2026-12-01 00:00:00 UTC) and go back in time.
inline constexpr std::int64_t kNewestPostDate = 1796083200;
inline constexpr std::int64_t kSegmentBytes = 768000;
inline constexpr const char* kMessageIdDomain = "news.quillon.invalid";

struct Category {
    int index = 0; // position in the list, from 0
    std::string name; // "alt.binaries.e-book"
    std::int64_t posts = 0; // Total
    std::int64_t updates = 0; // the newest posts, not yet in the base archive
    int id = 0; // the service's category id

    std::string RemoteName() const; // "alt__binaries__e___book"
    std::string RemoteListName() const { return name; }
    std::int64_t FirstRemoteId() const { return (index + 1) * kIdStride + 1; }
    std::int64_t BaseLatestId() const { return (index + 1) * kIdStride + posts - updates; }
};

struct PostFile {
    std::string name;
    std::int64_t size = 0;
    std::int64_t Segments() const { return size <= 0 ? 1 : (size + kSegmentBytes - 1) / kSegmentBytes; }
};

struct Post {
    std::int64_t remoteId = 0;
    std::int64_t postId = 0;
    std::string title;
    std::int64_t size = 0;
    std::int64_t date = 0;
    std::string savePath;
    std::string poster;
    bool nfo = false;
    bool ownGroupShape = false; // written "id::title:attributes:group" in the base
    int fileCount = 0;
};

// The service's spelling of a group name: "-" as "___", "." as "__".
std::string EncodeGroupName(const std::string& name);
// Realistic group names for `count` categories (repeats get a numbered suffix).
std::vector<std::string> GroupNames(int count);

Post MakePost(std::uint64_t seed, const Category& category, std::int64_t number);
// The category and number of a RemoteId (or a RemotePostId); nothing when it belongs to no post.
std::optional<std::pair<int, std::int64_t>> LocatePost(std::int64_t id);

// "RemoteId:title:|size|files|date|postid|path|poster||1" (NFO flag "||1" or "||0"); with
// `ownGroup` "RemoteId::title:attributes:group".
std::string IndexLine(const Post& post, const std::string& group, bool ownGroup);
// First character class of a title: "#" for a digit, "A".."Z" for a capital, "" otherwise.
std::string LetterOf(const std::string& title);

std::vector<PostFile> Files(const Post& post);
// "RemoteId|title|size|date|postid|path|poster*name%size*name%size..."
std::string FileListReply(const Post& post);
std::string NfoText(const Post& post);
// An NZB 1.1 document, lines ending in CR LF, closed by the service's "<!-- Generated " comment.
std::string NzbDocument(const Post& post, const std::string& group);
std::string MessageId(std::int64_t postId, int file, std::int64_t segment, std::int64_t segments);

} // namespace standin
