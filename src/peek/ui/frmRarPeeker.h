#pragma once
// The invisible peek window: owns one session, its socket and its time-out timer, and shows the
// session's messages in frmRarPeekerMessage. RunRarPeek is the peek as the customiser's
// "Rar Peek" runs it.
#include "base/LocalStore.h"
#include "peek/PeekConnection.h"
#include "peek/ui/QtNntpSocket.h"

#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <string>
#include <thread>

namespace quillon {

class frmRarPeeker final : public QWidget, public PeekHost {
    Q_OBJECT
public:
    frmRarPeeker(ProgramState& state, const NntpSettings& server, const std::filesystem::path& tmpDir, Clock& clock);
    ~frmRarPeeker() override;

    void PeekerConnect() { connection_.PeekerConnect(); }
    void UnloadMe() { connection_.UnloadMe(); }
    bool SessionOver() const { return sessionOver_; }

    void ArmTimeOut(std::int64_t ms) override;
    void StopTimeOut() override;
    void ShowMessage(const std::string& text) override;
    void SessionClosed() override;
    void Decode(std::string article, const std::filesystem::path& tmpDir) override;

private:
    QtNntpSocket socket_;
    QTimer tmrTimeOut;
    PeekConnection connection_;
    bool sessionOver_ = false;
    std::thread decoder_; // decodes and lists the article while the window goes on
};

// Peeks at `messageId` on the configured news server and waits, letting window events run,
// until the session ends. Returns the listing ("name-@-size|..."), or the failure result (its
// message has been shown already).
std::string RunRarPeek(ProgramState& state, const std::string& messageId, const NntpSettings& server,
    const std::filesystem::path& tmpDir, Clock& clock);

// The peek of one article as the window program runs it (RunRarPeek), on the news server that
// Control.ini names at the time of each peek. Quiet while state.FileIndexRunning is set.
// `state` and `clock` must outlive the peek returned.
MessagePeek WindowRarPeek(ProgramState& state, LocalStore store, Clock& clock);

} // namespace quillon
