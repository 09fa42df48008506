#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>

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

private:
    void onNewConnection();

    QTcpServer m_server;
    Mode m_mode;
    QByteArray m_statusLine;
    int m_requests = 0;
    QByteArray m_body = "<html>ok</html>";
    QList<QByteArray> m_paths;
};

} // namespace tessivar::test
