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
            if (!request.contains("\r\n\r\n") || m_mode == Mode::Silent)
                return;
            ++m_requests;
            m_paths.append(request.left(request.indexOf("\r\n")).split(' ').value(1));
            const QByteArray &body = m_body;
            socket->write(m_statusLine + "\r\nContent-Type: text/html\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
                          + body);
            socket->disconnectFromHost();
        });
    }
}

} // namespace tessivar::test
