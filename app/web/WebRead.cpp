#include "app/web/WebRead.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

// Far above what any web server sends with a small file. Qt reads headers of any size, for as
// long as they take: without a bound of its own the outcome of a flood would hang on how fast
// the machine parses it.
constexpr qsizetype maxHeaderBytes = 64 * 1024;

qsizetype headerBytes(const QNetworkReply& reply) {
    qsizetype bytes = 0;
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        bytes += name.size() + value.size();
    }
    return bytes;
}

zarn::web::Outcome fetchHere(const QUrl& target, int timeoutMs, qint64 maxBodyBytes) {
    QNetworkAccessManager manager;
    QNetworkRequest request(target);
    // Redirects are followed, but never from https to http: a version file fetched securely
    // must not come from a plain connection. Set here, not left to Qt's default.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    bool failed = false;
    QEventLoop loop;
    auto giveUp = [&] {
        failed = true;
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The announced length stops a large body before it is read, the running count one sent
    // without a length (or with a false one) as soon as it passes the limit.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        // The body of a redirect that is being followed is never read.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((status < 300 || status > 399) && length.isValid() &&
            length.toLongLong() > maxBodyBytes) {
            giveUp();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (reply->bytesAvailable() > maxBodyBytes) {
            giveUp();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, giveUp);
    if (!reply->isFinished()) {
        deadline.start(timeoutMs);
        loop.exec();
    }
    if (failed || reply->error() != QNetworkReply::NoError) {
        return {};
    }
    // An error page is not a version file; Qt reports only some statuses as errors.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        return {};
    }
    // Past 100 fields Qt drops every header and reads on: an answer without any, which no web
    // server sends, has lost its framing and whatever else it said.
    const qsizetype headers = headerBytes(*reply);
    if (headers == 0 || headers > maxHeaderBytes) {
        return {};
    }
    QByteArray body = reply->readAll();
    if (body.size() > maxBodyBytes) {
        return {};
    }
    return {true, std::move(body)};
}

// The name that a network manager's own thread has in the system, cut to the 15 bytes it keeps.
constexpr char managerThreadName[] = "QNetworkAccessM";

// The ids of the network managers' threads that run now.
QSet<QString> managerThreads() {
    QSet<QString> found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == managerThreadName) {
            found.insert(task);
        }
    }
    return found;
}

// A network manager waits five seconds for its thread when it is destroyed. A thread still busy
// then (a flood of headers keeps it so for longer) is left to delete itself through this thread's
// events once it ends, and this thread must still run them then, or that thread is never
// reclaimed. So this thread ends only after the one its read started has, up to a bound; those
// of earlier reads are theirs to wait for.
void outliveManagerThread(const QSet<QString>& before) {
    constexpr int boundMs = 60000;
    const QDeadlineTimer bound(boundMs);
    while (!(managerThreads() - before).isEmpty() && !bound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    // The deletion that its last signal asks for is done when this thread ends.
    QCoreApplication::sendPostedEvents();
}

} // namespace

// The entry point that the application resolves by name (zarn::web::readSymbol).
extern "C" __attribute__((visibility("default"))) void
zarnWebRead(const QUrl* target, int timeoutMs, qint64 maxBodyBytes, zarn::web::Outcome* outcome) {
    static_assert(std::is_same_v<decltype(&zarnWebRead), zarn::web::ReadFunction>);
    const QSet<QString> before = managerThreads();
    *outcome = fetchHere(*target, timeoutMs, maxBodyBytes);
    outliveManagerThread(before);
}
