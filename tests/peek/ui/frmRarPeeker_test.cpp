// The peek window against the stand-in news server on loopback: the listing, the message
// window for failures, TLS with a certificate made for the test, and a window that keeps
// handling events while a large article arrives.
#include "peek/ui/frmRarPeeker.h"
#include "peek/ui/frmRarPeekerMessage.h"

#include "NewsServer.h"
#include "base/Clock.h"
#include "peek/YencEncoder.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSslSocket>
#include <QTest>
#include <QTimer>

#include <cstdlib>

using namespace quillon;

namespace {

namespace fs = std::filesystem;

// seektest.rar's listing; every successful peek in this file must return it.
constexpr const char* kSeektestListing = "stest1.txt-@-90|stest2.txt-@-2048|";

// The 'x' padding makes the article large while only its start is the archive; the header claims
// part 1 of 3, a file three times the padded size, and begin=1.
std::string RarBody(const std::string& file, const std::string& name, std::size_t padTo = 0)
{
    std::string rar = test::ReadBytes(fs::path(QUILLON_TEST_DATA) / "rar" / file);
    if (rar.size() < padTo)
        rar += std::string(padTo - rar.size(), 'x'); // the rest of the volume
    return YencEncodePart(rar, { .name = name, .part = 1, .total = 3, .fileSize = rar.size() * 3, .begin = 1 });
}

// Only visible windows count, so a window that was closed but not yet deleted is not found again.
std::vector<frmRarPeekerMessage*> MessageWindows()
{
    std::vector<frmRarPeekerMessage*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* message = qobject_cast<frmRarPeekerMessage*>(widget); message && message->isVisible())
            found.push_back(message);
    return found;
}

void CloseMessageWindows()
{
    for (frmRarPeekerMessage* message : MessageWindows())
        message->findChild<QPushButton*>("cmdExit")->click();
    // Runs the posted deferred deletions now, without returning to an event loop, so the next
    // MessageWindows call sees the windows gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The news server is started once in initTestCase and holds the articles for every test; `server_`
// points at it and is copied when a test changes the port or TLS settings.
class frmRarPeekerTest : public QObject {
    Q_OBJECT
private:
    standin::NewsServer news_;
    test::TempDir tmp_;
    NntpSettings server_;

    // Each peek gets a fresh ProgramState but the same tmp_ folder.
    std::string Peek(const std::string& id, NntpSettings server)
    {
        ProgramState state;
        return RunRarPeek(state, id, server, tmp_.path(), DefaultClock());
    }

private slots:
    void initTestCase()
    {
        // Start returns the port it listens on; zero fails the test.
        QVERIFY(news_.Start() != 0);
        news_.AddArticle("<rar@x>", RarBody("seektest.rar", "Post.part01.rar"));
        news_.AddArticle("<pwd@x>", RarBody("test_read_format_rar_encryption_header.rar", "Secret.part01.rar"));
        news_.AddArticle("<big@x>", RarBody("seektest.rar", "Big.part01.rar", 5'000'000));
        server_.host = "127.0.0.1";
        server_.port = news_.Port();
        server_.user = "derlan417";
        server_.password = "tellind7";
    }

    void listingLeavesNoMessageWindow()
    {
        QCOMPARE(Peek("<rar@x>", server_), std::string(kSeektestListing));
        QVERIFY(MessageWindows().empty());
    }

    // Each row gives the message id, the string RunRarPeek must return, and the text its message
    // window must show.
    void failuresShowTheirMessage_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no such article") << "<gone@x>"
                                         << "430 No Such Article"
                                         << "430 No Such Article";
        QTest::newRow("password") << "<pwd@x>"
                                  << "PWD"
                                  << "The Rar Has A Password.";
    }
    void failuresShowTheirMessage()
    {
        QFETCH(QString, id);
        QFETCH(QString, result);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(Peek(id.toStdString(), server_)), result);
        const auto windows = MessageWindows();
        // Exactly one message window must be open, with the message in lblMessage and the "&Exit"
        // button.
        QCOMPARE(windows.size(), std::size_t(1));
        QCOMPARE(windows[0]->findChild<QLabel*>("lblMessage")->text(), shown);
        QCOMPARE(windows[0]->findChild<QPushButton*>("cmdExit")->text(), QString("&Exit"));
        CloseMessageWindows();
        QVERIFY(MessageWindows().empty());
    }

    void refusedConnectionEndsAtOnce()
    {
        NntpSettings nowhere = server_;
        standin::NewsServer closed;
        // A server started and stopped again leaves a port where nothing listens, so the
        // connection is refused.
        nowhere.port = closed.Start();
        closed.Stop();
        QElapsedTimer took;
        took.start();
        QCOMPARE(Peek("<rar@x>", nowhere), std::string("No Responce From The Nntp Server !"));
        // The refusal must be reported within 10 seconds, not after waiting out a timeout.
        QVERIFY(took.elapsed() < 10000);
        CloseMessageWindows();
    }

    // The longest gap is only logged, not asserted; the ticker can only fire if RunRarPeek keeps
    // handling events while the 5 MB body arrives.
    void windowKeepsHandlingEventsDuringALargeArticle()
    {
        // A 5 MB article: a 1 ms timer must keep firing; the longest gap between its ticks is
        // what the user would feel as a frozen window.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        connect(&ticker, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        ticker.start();
        QCOMPARE(Peek("<big@x>", server_), std::string(kSeektestListing));
        ticker.stop();
        qInfo("longest pause between events during a 5 MB peek: %lld ms", static_cast<long long>(longest));
    }

    void tlsWithACertificateMadeForTheTest()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("Qt has no TLS backend here");
        test::TempDir keys;
        const std::string certificate = (keys / "news.pem").string();
        const std::string key = (keys / "news.key").string();
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                                    " -addext subjectAltName=IP:127.0.0.1 -keyout '"
            + key + "' -out '" + certificate + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            QSKIP("openssl could not make a certificate");
        standin::NewsServer secure;
        QVERIFY(secure.UseTls(certificate, key));
        QVERIFY(secure.Start() != 0);
        secure.AddArticle("<rar@x>", RarBody("seektest.rar", "Post.part01.rar"));
        NntpSettings tls = server_;
        tls.port = secure.Port();
        tls.tls = true;
        // Naming the certificate as caFile makes the client trust this server.
        tls.caFile = certificate;
        QCOMPARE(Peek("<rar@x>", tls), std::string(kSeektestListing));
        QVERIFY(MessageWindows().empty());

        // The same server without trusting its certificate: the connection is refused.
        tls.caFile.clear();
        QCOMPARE(Peek("<rar@x>", tls), std::string("No Responce From The Nntp Server !"));
        CloseMessageWindows();
    }

    // Stops the news server that every test shared.
    void cleanupTestCase() { news_.Stop(); }
};

QTEST_MAIN(frmRarPeekerTest)
#include "frmRarPeeker_test.moc"
