/*
 * Rebuilds a generated post's article from its message id alone. GeneratedArticle parses the id
 * into post, file and segment numbers, finds the post through DataStore, checks the segment
 * against that file's segment count, and computes the byte range of the segment. The first segment
 * of a RAR volume starts with headers built from ArchiveEntries in the RAR4 or RAR5 layout chosen
 * by ArchiveShapeOf; every other segment is Filler keyed by the file name and absolute offset. The
 * bytes are then yEnc encoded as one part.
 */
#include "NewsArticles.h"

#include "DataStore.h"
#include "PostModel.h"

#include "peek/YencEncoder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace standin {
namespace {

struct SegmentId {
    std::int64_t postId = 0;
    int file = 0;
    std::int64_t segment = 0;
    std::int64_t segments = 0;
};

std::optional<SegmentId> ParseSegmentId(const std::string& messageId)
{
    // Ids are accepted with or without their angle brackets.
    std::string id = messageId;
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
        id = id.substr(1, id.size() - 2);
    const std::string domain = std::string("@") + kMessageIdDomain;
    if (id.size() <= domain.size() || id.compare(id.size() - domain.size(), domain.size(), domain) != 0)
        return std::nullopt;
    id.resize(id.size() - domain.size());
    SegmentId parsed;
    long long postId = 0, segment = 0, segments = 0;
    int file = 0;
    int used = 0;
    // %n must equal the whole length, so trailing text is rejected; e.g. "qs123.2.3of10" gives
    // post 123, file 2, segment 3 of 10, while "qs123.2.3of10x" fails.
    if (std::sscanf(id.c_str(), "qs%lld.%d.%lldof%lld%n", &postId, &file, &segment, &segments, &used) != 4
        || used != static_cast<int>(id.size()) || file < 1 || segment < 1 || segment > segments)
        return std::nullopt;
    parsed.postId = postId;
    parsed.file = file;
    parsed.segment = segment;
    parsed.segments = segments;
    return parsed;
}

// Bytes that stand for a file's contents: the same for the same name and offset.
std::string Filler(const std::string& name, std::uint64_t offset, std::size_t bytes)
{
    std::string data(bytes, '\0');
    std::uint32_t state = 2166136261u;
    for (char c : name)
        state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint64_t at = offset + i;
        // Each byte depends only on the name hash and its absolute offset, so one segment can be
        // rebuilt without the others and adjacent segments join seamlessly.
        data[i] = static_cast<char>((state >> (at % 24)) ^ (at * 131) ^ (at >> 9));
    }
    return data;
}

bool IsRarVolume(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string ext = name.substr(dot);
    // Accepts ".rar" and ".r" followed by two digits, such as ".r07"; the match is case sensitive,
    // so ".R07" is not a volume.
    return ext == ".rar"
        || (ext.size() == 4 && ext[1] == 'r' && std::isdigit(static_cast<unsigned char>(ext[2]))
            && std::isdigit(static_cast<unsigned char>(ext[3])));
}

std::string BaseOf(const Post& post)
{
    // The files' common name: the first RAR volume's name without ".rar".
    for (const PostFile& file : Files(post))
        if (file.name.size() > 4 && file.name.compare(file.name.size() - 4, 4, ".rar") == 0)
            return file.name.substr(0, file.name.size() - 4);
    // With no ".rar" file the name falls back to "post" and the post id.
    return "post" + std::to_string(post.postId);
}

} // namespace

ArchiveShape ArchiveShapeOf(std::int64_t postId)
{
    return static_cast<ArchiveShape>(postId % 5);
}

std::vector<RarEntry> ArchiveEntries(const Post& post)
{
    const std::string base = BaseOf(post);
    // The large entry declares at least 1,000,000 bytes even for smaller posts.
    const std::uint64_t big = static_cast<std::uint64_t>(std::max<std::int64_t>(post.size, 1'000'000));
    const std::string nfo = "Release notes for " + base + "\r\n";
    switch (ArchiveShapeOf(post.postId)) {
    case ArchiveShape::Rar5Folder:
        return { { base + "\\" + base + ".nfo", nfo },
            { base + "\\Sample\\" + base + ".sample.mkv", Filler(base, 0, 4000) },
            { base + "\\" + base + ".mkv", "", big } };
    case ArchiveShape::Rar4Root:
        return { { base + ".nfo", nfo }, { base + ".avi", "", big } };
    case ArchiveShape::Rar4Discs:
        return { { base + "\\CD1\\" + base + ".cd1.avi", Filler(base, 1, 3000) },
            { base + "\\CD2\\" + base + ".cd2.avi", "", big } };
    case ArchiveShape::Rar5Password:
        return { { base + "\\" + base + ".mkv", "", big, false, true } };
    case ArchiveShape::Rar4Folder:
        return { { base + "\\" + base + ".txt", nfo }, { base + "\\" + base + ".iso", "", big } };
    }
    return {};
}

std::string ArchiveStart(const Post& post, std::size_t bytes)
{
    const std::vector<RarEntry> entries = ArchiveEntries(post);
    const ArchiveShape shape = ArchiveShapeOf(post.postId);
    const bool rar5 = shape == ArchiveShape::Rar5Folder || shape == ArchiveShape::Rar5Password;
    std::string archive = rar5 ? BuildRar5(entries) : BuildRar4(entries);
    // The last entry's data runs on into the next volume.
    if (archive.size() < bytes)
        archive += Filler(BaseOf(post), archive.size(), bytes - archive.size());
    archive.resize(bytes);
    return archive;
}

std::optional<std::string> GeneratedArticle(DataStore& store, const std::string& messageId)
{
    const std::optional<SegmentId> id = ParseSegmentId(messageId);
    if (!id)
        return std::nullopt;
    const std::optional<Post> post = store.FindPost(id->postId);
    if (!post)
        return std::nullopt;
    const std::vector<PostFile> files = Files(*post);
    // File numbers start at 1, and ParseSegmentId has already rejected 0.
    if (id->file > static_cast<int>(files.size()))
        return std::nullopt;
    const PostFile& file = files[static_cast<std::size_t>(id->file - 1)];
    // The segment count in the id must match the file's own, so an id made for another size names
    // nothing.
    if (id->segments != file.Segments() || file.size <= 0)
        return std::nullopt;
    const std::uint64_t begin = static_cast<std::uint64_t>((id->segment - 1) * kSegmentBytes);
    const std::size_t bytes
        = static_cast<std::size_t>(std::min<std::int64_t>(kSegmentBytes, file.size - static_cast<std::int64_t>(begin)));
    const std::string data
        = id->segment == 1 && IsRarVolume(file.name) ? ArchiveStart(*post, bytes) : Filler(file.name, begin, bytes);
    quillon::YencPartInfo info;
    info.name = file.name;
    info.part = static_cast<int>(id->segment);
    info.total = static_cast<int>(id->segments);
    info.fileSize = static_cast<std::uint64_t>(file.size);
    // yEnc part offsets count from 1, so byte 0 of the segment is reported as begin + 1.
    info.begin = begin + 1;
    return quillon::YencEncodePart(data, info);
}

} // namespace standin
