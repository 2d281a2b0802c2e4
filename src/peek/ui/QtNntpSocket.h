#pragma once
// The news connection on the window thread: a QSslSocket, plain or TLS, whose connect, read and
// close events go to one PeekConnection in that order. Name look-up and connecting never block.
#include "peek/PeekConnection.h"

#include <QSslSocket>

namespace quillon {

class QtNntpSocket final : public QObject, public NntpTransport {
    Q_OBJECT
public:
    explicit QtNntpSocket(QObject* parent = nullptr);
    ~QtNntpSocket() override;

    // Where the events go; set before Open.
    void SetConnection(PeekConnection* connection) { connection_ = connection; }

    void Open(const NntpSettings& server) override;
    void Send(std::string_view bytes) override;
    void Close() override;

private:
    void OnConnected();
    void OnReadyRead();
    void OnLost();
    // Hands one piece of what has arrived to the connection; true when more is waiting.
    bool ReadPiece();

    QSslSocket socket_;
    PeekConnection* connection_ = nullptr;
    bool closed_ = false;
    bool readPosted_ = false;
};

} // namespace quillon
