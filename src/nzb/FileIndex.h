#pragma once
// An administrator's file index of a post: which folders its RAR archives hold, found by peeking
// into every RAR volume of the post, written as a short text and stored as the post's NFO.
#include "base/ProgramState.h"
#include "base/Runtime.h"
#include "nzb/Download.h"
#include "peek/PeekConnection.h"
#include "service/AdminQueue.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// One peek into the archive whose first volume article is the message id given: the peek
// session's result ("name-@-size|..." records, "PWD", "Failed", ...). It must return on every
// way the session ends, its time-out included.
using ArchivePeek = MessagePeek;

// The message id (in angle brackets) of segment 1 of an NZB <file> entry when the file is a RAR
// volume (".rar" or ".r" + digit, not ".vol" + digit); "" otherwise. Escaped ampersands
// ("amp;", "#x26;") become plain ones.
std::string FirstRarSegmentId(std::string_view entry);

// The peek list of an NZB document: FirstRarSegmentId of every "<file " piece, in order.
std::vector<std::string> PeekList(std::string_view nzb);

// Adds the folder a peek result names to `folders` (lines in the order found, each once): the
// text before the result's last "\" when it lists archive paths ("-@-"); a disc folder ("\cd"
// and a digit, any case) is folded into its parent. Other results add nothing.
void AddPeekedFolder(std::vector<std::string>& folders, std::string_view peekResult);

// "File List For " + title, the notice and the folder lines, with CR LF line ends.
std::string FileIndexText(std::string_view title, const std::vector<std::string>& folders);

// The post a file index is made for: its record and its title.
struct FileIndexPost {
    clsNzbListItems item;
    std::string title;
};

struct FileIndexOutcome {
    std::vector<std::string> folders;
    std::string text;
    bool stored = false; // handed to the database (only with folders)
};

// The whole run on the main list's current post: fetches its NZB (it stays in Tmp), peeks into
// every RAR volume in order with FileIndexRunning set, builds the text and, when a folder was
// found, stores it as the NFO of the post's RemotePostId in its RemoteGroupName's table.
// Nothing without a post or when the NZB could not be fetched.
std::optional<FileIndexOutcome> CreateFileIndex(const std::optional<FileIndexPost>& post, const FetchNzbFunction& fetch,
    const ArchivePeek& peek, AdminQueue& queue, ProgramState& state, const Runtime& runtime);

} // namespace quillon
