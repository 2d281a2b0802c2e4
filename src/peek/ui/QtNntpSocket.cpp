/*
 * Adapts a QSslSocket to the NNTP transport by passing its connection, data and loss events to the
 * PeekConnection given through SetConnection. closed_, together with disconnecting the socket's
 * signals, keeps events from reaching the connection after Close or destruction. Incoming data is
 * handed over in pieces of at most 256 KiB. OnReadyRead queues itself to continue while bytes
 * remain waiting.
 */
#include "peek/ui/QtNntpSocket.h"

#include "base/Log.h"

#include <QSslConfiguration>

#include <algorithm>

namespace quillon {

QtNntpSocket::QtNntpSocket(QObject* parent)
    : QObject(parent)
{
    connect(&socket_, &QAbstractSocket::connected, this, &QtNntpSocket::OnConnected);
    connect(&socket_, &QIODevice::readyRead, this, &QtNntpSocket::OnReadyRead);
    connect(&socket_, &QAbstractSocket::disconnected, this, &QtNntpSocket::OnLost);
    // A socket error is logged and then ends the session through OnLost.
    connect(&socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        LogLine("news server: " + socket_.errorString().toStdString());
        OnLost();
    });
}

QtNntpSocket::~QtNntpSocket()
{
    closed_ = true;
    // Signals are cut before abort, so that aborting cannot call back into this object while it is
    // being destroyed.
    socket_.disconnect(this);
    socket_.abort();
}

void QtNntpSocket::Open(const NntpSettings& server)
{
    const QString host = QString::fromStdString(server.host);
    const auto port = static_cast<quint16>(server.port);
    if (!server.tls) {
        socket_.connectToHost(host, port);
        return;
    }
    // A CA file replaces the socket's CA certificate list with the file's certificates; without
    // one, the socket's existing configuration is kept.
    if (!server.caFile.empty()) {
        QSslConfiguration tls = socket_.sslConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(server.caFile)));
        socket_.setSslConfiguration(tls);
    }
    socket_.connectToHostEncrypted(host, port);
}

void QtNntpSocket::Send(std::string_view bytes)
{
    if (!closed_)
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void QtNntpSocket::Close()
{
    if (closed_)
        return;
    closed_ = true;
    socket_.disconnect(this);
    // What the session sent last (QUIT) goes out before the connection is dropped.
    socket_.flush();
    socket_.abort();
}

void QtNntpSocket::OnConnected()
{
    if (!closed_ && connection_ != nullptr)
        connection_->Connected();
}

void QtNntpSocket::OnReadyRead()
{
    // A bounded piece per event, so that a large article arriving at once never holds the
    // window up; the rest follows after the events that are waiting.
    if (!ReadPiece())
        return;
    // readPosted_ keeps at most one continuation queued, however many readyRead signals arrive in
    // the meantime.
    if (!readPosted_) {
        readPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                readPosted_ = false;
                OnReadyRead();
            },
            Qt::QueuedConnection);
    }
}

bool QtNntpSocket::ReadPiece()
{
    constexpr qint64 kPiece = 256 * 1024;
    if (closed_ || connection_ == nullptr || socket_.bytesAvailable() <= 0)
        return false;
    const QByteArray bytes = socket_.read(std::min(kPiece, socket_.bytesAvailable()));
    connection_->Received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Received may close the session, so closed_ is checked again before more is reported as
    // waiting.
    return !closed_ && socket_.bytesAvailable() > 0;
}

void QtNntpSocket::OnLost()
{
    // ReadPiece returns false once closed_ is set, so a Close made from Received also ends this
    // loop.
    while (ReadPiece()) {
        // bytes that came with the close are read first
    }
    if (!closed_ && connection_ != nullptr)
        connection_->Lost();
}

} // namespace quillon
