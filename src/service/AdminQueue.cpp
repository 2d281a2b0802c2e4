#include "service/AdminQueue.h"

namespace quillon {

// Formats the Info text of queue rows and files the two named actions, UpdateRegex and
// UpdateTitle, through any AdminQueue.
std::string QueueInfo(std::string_view action, std::string_view payload)
{
    std::string info(action);
    info += ':';
    info += payload;
    return info;
}

// Separators go only between fields: {"a","","b"} gives "a||b", and an empty list gives "".
std::string JoinPayload(std::initializer_list<std::string_view> fields)
{
    std::string payload;
    bool first = true;
    for (std::string_view field : fields) {
        if (!first)
            payload += '|';
        payload += field;
        first = false;
    }
    return payload;
}

void QueueUpdateRegex(AdminQueue& queue, std::string_view pattern)
{
    queue.AdminQueueAction("UpdateRegex", pattern);
}

void QueueUpdateTitle(AdminQueue& queue, std::string_view remoteId, std::string_view remoteGroupName,
    std::string_view newTitle, std::string_view remotePostId)
{
    // Field order is fixed: remote id, group name, new title, remote post id.
    queue.AdminQueueAction("UpdateTitle", JoinPayload({ remoteId, remoteGroupName, newTitle, remotePostId }));
}

} // namespace quillon
