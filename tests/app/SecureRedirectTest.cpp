#include "app/VersionCheck.h"
#include "tests/support/HttpServer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <map>

namespace {

using zarn::test::HttpResponse;
using zarn::test::HttpServer;

// A self-signed certificate for 127.0.0.1 (valid until 2126) and its key, for tests only.
constexpr char certificatePem[] = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUd/gN1Z0kXVqmHSbuja5m5qDS0q0wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIwOTA0MjY1OFoYDzIxMjYxMTE1
MDQyNjU4WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAASqKLW40hW2GacHWqYLqF92K3Pe7FYBNuZj21Koof6HLyBbVamciBwa
3GKDH4HKBGdE6oPM8Mpr5kBN/+ZD2LUDo2QwYjAdBgNVHQ4EFgQU8QmbrjjXquSU
1nLgbD8vZ/Fp/PYwHwYDVR0jBBgwFoAU8QmbrjjXquSU1nLgbD8vZ/Fp/PYwDwYD
VR0RBAgwBocEfwAAATAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUC
IFpbhU8lM2m/fVww3198vsy9jtBbwDISY3cBN+vq09fwAiEAl4nOtNnfUwp6k3t5
ihbMbmHnYVCja1RXQCtS5kc2khg=
-----END CERTIFICATE-----
)";
constexpr char keyPem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgndo0979iNNXOe0T/
iJE+3S1D+EBAkq6WvYZtbmwkp02hRANCAASqKLW40hW2GacHWqYLqF92K3Pe7FYB
NuZj21Koof6HLyBbVamciBwa3GKDH4HKBGdE6oPM8Mpr5kBN/+ZD2LUD
-----END PRIVATE KEY-----
)";

// An https server on 127.0.0.1 with canned raw answers per path; one request per connection.
class HttpsServer {
public:
    HttpsServer() {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(QByteArray(certificatePem)));
        config.setPrivateKey(QSslKey(QByteArray(keyPem), QSsl::Ec));
        server_.setSslConfiguration(config);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_,
                         [this] { accept(); });
        server_.listen(QHostAddress::LocalHost);
    }
    bool isListening() const { return server_.isListening(); }
    QString url(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    void setAnswer(const QByteArray& path, QByteArray answer) { answers_[path] = answer; }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->peek(8192).contains("\r\n\r\n")) {
                    return;
                }
                const QList<QByteArray> requestLine = socket->readAll().split(' ');
                const auto answer = answers_.find(requestLine.value(1));
                socket->write(answer != answers_.end()
                                  ? answer->second
                                  : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    }

    QSslServer server_;
    std::map<QByteArray, QByteArray> answers_;
};

// Trusts the test certificate in every request made while it lives.
class TrustedTestCertificate {
public:
    TrustedTestCertificate() : saved_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = saved_;
        trusting.addCaCertificate(QSslCertificate(QByteArray(certificatePem)));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedTestCertificate() { QSslConfiguration::setDefaultConfiguration(saved_); }

private:
    QSslConfiguration saved_;
};

QByteArray redirectTo(const QString& location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location.toLatin1() +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

TEST(SecureRedirect, FetchFollowsHttpsToHttpsButNeverToHttp) {
    if (!QSslSocket::supportsSsl()) {
        GTEST_SKIP() << "Qt has no TLS backend here";
    }
    if (QDateTime::currentDateTimeUtc() <
        QSslCertificate(QByteArray(certificatePem)).effectiveDate()) {
        GTEST_SKIP() << "this clock is earlier than the test certificate";
    }
    const TrustedTestCertificate trust;
    HttpsServer secure;
    ASSERT_TRUE(secure.isListening());
    HttpServer plain;
    ASSERT_TRUE(plain.isListening());
    HttpResponse version;
    version.body = "2.0";
    plain.setResponse("/version.txt", version);
    secure.setAnswer("/version.txt",
                     "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n2.1");
    secure.setAnswer("/to-https", redirectTo(secure.url("/version.txt")));
    secure.setAnswer("/to-http", redirectTo(plain.url("/version.txt")));

    // The secure connection itself works, redirect included ...
    EXPECT_EQ(zarn::fetchURLString(secure.url("/to-https"), 10000), QString("2.1"));
    // ... and a redirect to plain http is refused before anything is asked of the plain server.
    EXPECT_EQ(zarn::fetchURLString(secure.url("/to-http"), 10000), std::nullopt);
    EXPECT_EQ(plain.requestCount("/version.txt"), 0);
}

} // namespace
