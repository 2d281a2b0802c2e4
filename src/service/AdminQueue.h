#pragma once
// The administrators' work queue: one row per action in the service database's table
// "groupupdates", with "Info" = action word + ":" + payload and "Status" = "Waiting". The service
// processes the rows later. Callers see no result: a database that cannot be reached queues
// nothing and shows nothing.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class AdminQueue {
public:
    virtual ~AdminQueue() = default;
    // Inserts one queue row for `action` with `payload`.
    virtual void AdminQueueAction(std::string_view action, std::string_view payload) = 0;
    // Stores `nfo` as the NFO of post `postId` in the group's table `table` and marks the post as
    // having one. A queue without a database stores nothing.
    virtual void StorePostNfo(std::string_view table, std::string_view postId, std::string_view nfo)
    {
        (void)table, (void)postId, (void)nfo;
    }
};

inline constexpr std::string_view kQueueWaiting = "Waiting";

// The "Info" text of a queue row.
std::string QueueInfo(std::string_view action, std::string_view payload);

// Payload fields joined in order by "|" (no leading or trailing "|").
std::string JoinPayload(std::initializer_list<std::string_view> fields);

// "UpdateRegex": the title pattern built from the word bar's marked words.
void QueueUpdateRegex(AdminQueue& queue, std::string_view pattern);

// "UpdateTitle": RemoteId | RemoteGroupName | new title | RemotePostId.
void QueueUpdateTitle(AdminQueue& queue, std::string_view remoteId, std::string_view remoteGroupName,
    std::string_view newTitle, std::string_view remotePostId);

// Keeps the rows it is given, in order; for tests and for running without a database.
class RecordingAdminQueue : public AdminQueue {
public:
    struct Row {
        std::string Info;
        std::string Status;
        bool operator==(const Row&) const = default;
    };

    void AdminQueueAction(std::string_view action, std::string_view payload) override
    {
        rows_.push_back({ QueueInfo(action, payload), std::string(kQueueWaiting) });
    }

    struct Nfo {
        std::string table;
        std::string postId;
        std::string text;
        bool operator==(const Nfo&) const = default;
    };
    void StorePostNfo(std::string_view table, std::string_view postId, std::string_view nfo) override
    {
        nfos_.push_back({ std::string(table), std::string(postId), std::string(nfo) });
    }

    const std::vector<Row>& Rows() const { return rows_; }
    const std::vector<Nfo>& Nfos() const { return nfos_; }
    std::vector<std::string> Infos() const
    {
        std::vector<std::string> infos;
        for (const Row& row : rows_)
            infos.push_back(row.Info);
        return infos;
    }

private:
    std::vector<Row> rows_;
    std::vector<Nfo> nfos_;
};

} // namespace quillon
