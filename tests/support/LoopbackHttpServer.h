#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace tessivar::test {

// A minimal HTTP server on 127.0.0.1 for probes: answers every request with a fixed
// response, or accepts connections and never answers. Runs on the test's event loop.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Mode { Answer, Silent };

    explicit LoopbackHttpServer(Mode mode = Mode::Answer,
                                QByteArray statusLine = "HTTP/1.0 200 OK");

    QUrl url() const;
    int requestCount() const { return m_requests; }
    // The body of every answer ("<html>ok</html>" unless set).
    void setBody(const QByteArray &body) { m_body = body; }
    // The path of each answered request, in order.
    const QList<QByteArray> &requestPaths() const { return m_paths; }

    // An address on loopback where nothing listens.
    static QUrl unusedUrl();

    // One request as received, its body complete (by Content-Length).
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };
    // The answer to one request; `silent` keeps the connection open without answering.
    struct Answer {
        QByteArray statusLine = "HTTP/1.0 200 OK";
        QByteArray body;
        bool silent = false;
        // The Content-Length announced; -1: the body's own. A longer one cuts the transfer.
        qint64 announcedLength = -1;
    };
    // Answers each request by what `responder` makes of it (instead of the fixed answer).
    void setResponder(std::function<Answer(const Request &)> responder)
    {
        m_responder = std::move(responder);
    }
    const QList<Request> &requests() const { return m_received; }
    // Answers requests for `path` with `body` (status 200) before asking the responder,
    // announcing `announcedLength` bytes (-1: the body's own length).
    void setRoute(const QByteArray &path, const QByteArray &body, qint64 announcedLength = -1)
    {
        m_routes.insert(path, Answer{"HTTP/1.0 200 OK", body, false, announcedLength});
    }

private:
    void onNewConnection();

    QTcpServer m_server;
    Mode m_mode;
    QByteArray m_statusLine;
    int m_requests = 0;
    QByteArray m_body = "<html>ok</html>";
    QList<QByteArray> m_paths;
    QList<Request> m_received;
    std::function<Answer(const Request &)> m_responder;
    QHash<QByteArray, Answer> m_routes;
};

} // namespace tessivar::test
