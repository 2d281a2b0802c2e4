#include "peek/ui/frmRarPeeker.h"

#include "base/Runtime.h"
#include "peek/cDecoder.h"
#include "peek/ui/frmRarPeekerMessage.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>

namespace quillon {

frmRarPeeker::frmRarPeeker(
    ProgramState& state, const NntpSettings& server, const std::filesystem::path& tmpDir, Clock& clock)
    : connection_(state, server, tmpDir, clock, socket_, *this)
{
    setObjectName(QStringLiteral("frmRarPeeker"));
    tmrTimeOut.setObjectName(QStringLiteral("tmrTimeOut"));
    tmrTimeOut.setSingleShot(true);
    connect(&tmrTimeOut, &QTimer::timeout, this, [this] { connection_.TimerFired(); });
    socket_.SetConnection(&connection_);
}

frmRarPeeker::~frmRarPeeker()
{
    // A decode still running finishes first; the result it posts dies with the window.
    if (decoder_.joinable())
        decoder_.join();
}

void frmRarPeeker::Decode(std::string article, const std::filesystem::path& tmpDir)
{
    if (decoder_.joinable())
        decoder_.join();
    decoder_ = std::thread([this, article = std::move(article), tmpDir] {
        std::string listing = DecodePeekArticle(article, tmpDir);
        QMetaObject::invokeMethod(
            this, [this, listing = std::move(listing)]() mutable { connection_.Decoded(std::move(listing)); },
            Qt::QueuedConnection);
    });
}

void frmRarPeeker::ArmTimeOut(std::int64_t ms)
{
    tmrTimeOut.start(static_cast<int>(ms));
}

void frmRarPeeker::StopTimeOut()
{
    tmrTimeOut.stop();
}

void frmRarPeeker::ShowMessage(const std::string& text)
{
    // A window of its own that outlives the peek window; it goes when the user closes it.
    auto* message = new frmRarPeekerMessage();
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->DisplayMessage(QString::fromStdString(text));
    message->show();
}

void frmRarPeeker::SessionClosed()
{
    tmrTimeOut.stop();
    sessionOver_ = true;
}

std::string RunRarPeek(ProgramState& state, const std::string& messageId, const NntpSettings& server,
    const std::filesystem::path& tmpDir, Clock& clock)
{
    std::unique_ptr<frmRarPeeker> peeker;
    Runtime waiting;
    waiting.clock = &clock;
    // Sleeps until the socket or the timer has something; the session always ends by the
    // time-out at the latest.
    waiting.pumpEvents = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); };
    auto openPeeker = [&] {
        peeker = std::make_unique<frmRarPeeker>(state, server, tmpDir, clock);
        peeker->PeekerConnect();
    };
    std::string result = PeekMessage(state, messageId, openPeeker, waiting);
    peeker.reset(); // the session is over: the socket is closed, the timer stopped
    return result;
}

MessagePeek WindowRarPeek(ProgramState& state, LocalStore store, Clock& clock)
{
    return [&state, store = std::move(store), &clock](const std::string& messageId) {
        store.CreateFolders();
        return RunRarPeek(state, messageId, ConfiguredNntpServer(store.ControlIni()), store.TmpDir(), clock);
    };
}

} // namespace quillon
