#include "support/LoopbackFtpServer.h"

#include <QTcpSocket>

namespace tessivar::test {

LoopbackFtpServer::LoopbackFtpServer(QByteArray user, QByteArray password, QObject *parent)
    : QObject(parent), m_user(std::move(user)), m_password(std::move(password))
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackFtpServer::onControl);
}

QUrl LoopbackFtpServer::url(const QString &folder) const
{
    return QUrl(QStringLiteral("ftp://127.0.0.1:%1/%2/").arg(m_server.serverPort()).arg(folder));
}

void LoopbackFtpServer::onControl()
{
    while (QTcpSocket *control = m_server.nextPendingConnection()) {
        control->setParent(this);
        m_cwd = "/";
        control->write("220 loopback ready\r\n");
        connect(control, &QTcpSocket::readyRead, this, [this, control] {
            while (control->canReadLine())
                onCommand(control, control->readLine().trimmed());
        });
    }
}

void LoopbackFtpServer::onCommand(QTcpSocket *control, const QByteArray &line)
{
    m_commands << line;
    const qsizetype blank = line.indexOf(' ');
    const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
    const QByteArray arg = blank < 0 ? QByteArray() : line.mid(blank + 1);
    if (verb == "USER") {
        m_givenUser = arg;
        control->write("331 password please\r\n");
    } else if (verb == "PASS") {
        if (m_fault == Fault::RefuseLogin || m_givenUser != m_user || arg != m_password)
            control->write("530 login incorrect\r\n");
        else
            control->write("230 logged in\r\n");
    } else if (verb == "PWD") {
        control->write("257 \"" + m_cwd + "\"\r\n");
    } else if (verb == "CWD") {
        m_cwd = arg.startsWith('/') ? arg : m_cwd + arg;
        if (!m_cwd.endsWith('/'))
            m_cwd += '/';
        control->write("250 ok\r\n");
    } else if (verb == "EPSV" && m_refuseEpsv) {
        control->write("500 EPSV not understood\r\n");
    } else if (verb == "EPSV" || verb == "PASV") {
        openPassive(control, verb == "EPSV");
    } else if (verb == "TYPE") {
        control->write("200 type set\r\n");
    } else if (verb == "STOR") {
        m_storPath = m_cwd + arg;
        m_storing = true;
        if (m_fault == Fault::Stall)
            return;
        control->write("150 send it\r\n");
        if (m_data && m_data->state() != QAbstractSocket::ConnectedState)
            finishData(control);
    } else if (verb == "QUIT") {
        control->write("221 bye\r\n");
        control->disconnectFromHost();
    } else {
        control->write("502 not here\r\n");
    }
}

void LoopbackFtpServer::openPassive(QTcpSocket *control, bool extended)
{
    delete m_passive;
    m_passive = new QTcpServer(this);
    m_passive->listen(QHostAddress::LocalHost);
    m_received.clear();
    connect(m_passive, &QTcpServer::newConnection, this, [this, control] {
        QTcpSocket *data = m_passive->nextPendingConnection();
        if (!data)
            return;
        data->setParent(this);
        m_data = data;
        const auto receive = [this, data, control] {
            const QByteArray chunk = data->readAll();
            m_receivedBytes += chunk.size();
            if (m_keepFiles)
                m_received += chunk;
            if (m_fault == Fault::DropAfter && m_storing && m_received.size() >= m_dropAfter) {
                m_storing = false;
                data->abort();
                control->write("426 connection closed; transfer aborted\r\n");
            }
        };
        connect(data, &QTcpSocket::readyRead, this, receive);
        connect(data, &QTcpSocket::disconnected, this, [this, receive, control] {
            receive();
            if (m_storing)
                finishData(control);
        });
    });
    const quint16 port = m_passive->serverPort();
    if (extended)
        control->write("229 Entering Extended Passive Mode (|||" + QByteArray::number(port)
                       + "|)\r\n");
    else
        control->write("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256)
                       + "," + QByteArray::number(port % 256) + ")\r\n");
}

void LoopbackFtpServer::finishData(QTcpSocket *control)
{
    if (!m_storing)
        return;
    m_storing = false;
    if (m_fault == Fault::StorageFull) {
        control->write("552 exceeded storage allocation\r\n");
        return;
    }
    m_files.insert(m_storPath, m_received);
    control->write("226 transfer complete\r\n");
}

} // namespace tessivar::test
