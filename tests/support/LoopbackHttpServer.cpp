#include "support/LoopbackHttpServer.h"

#include <QTcpSocket>

namespace tessivar::test {

LoopbackHttpServer::LoopbackHttpServer(Mode mode, QByteArray statusLine)
    : m_mode(mode), m_statusLine(std::move(statusLine))
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

QUrl LoopbackHttpServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
}

QByteArray LoopbackHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key == name.toLower())
            return value;
    return {};
}

QUrl LoopbackHttpServer::unusedUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray request =
                socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            const qsizetype headEnd = request.indexOf("\r\n\r\n");
            if (headEnd < 0 || m_mode == Mode::Silent || socket->property("answered").toBool())
                return;
            Request received;
            const QList<QByteArray> lines = request.left(headEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            received.method = first.value(0);
            received.path = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = lines[i].left(colon).trimmed().toLower();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                received.headers.append({name, value});
                if (name == "content-length")
                    length = value.toLongLong();
            }
            received.body = request.mid(headEnd + 4);
            if (received.body.size() < length)
                return;
            socket->setProperty("answered", true);
            ++m_requests;
            m_paths.append(received.path);
            m_received.append(received);
            Answer answer{m_statusLine, m_body, false};
            if (const auto route = m_routes.constFind(received.path); route != m_routes.cend())
                answer = *route;
            else if (m_responder)
                answer = m_responder(received);
            if (answer.silent)
                return;
            const qint64 announced =
                answer.announcedLength >= 0 ? answer.announcedLength : answer.body.size();
            socket->write(answer.statusLine + "\r\nContent-Type: text/html\r\nContent-Length: "
                          + QByteArray::number(announced)
                          + "\r\nConnection: close\r\n\r\n" + answer.body);
            socket->disconnectFromHost();
        });
    }
}

} // namespace tessivar::test
