#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace tessivar::test {

// A minimal FTP server on 127.0.0.1 for upload tests: one user, passive mode (PASV and
// EPSV), STOR into memory, and scripted faults. Runs on the test's event loop, so the
// client must run on another thread.
class LoopbackFtpServer : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        None,
        RefuseLogin,    // 530 after PASS
        DropAfter,      // closes the data connection after dropAfterBytes, answers 426
        StorageFull,    // 552 once the data arrived
        Stall,          // never answers STOR
    };

    LoopbackFtpServer(QByteArray user, QByteArray password, QObject *parent = nullptr);

    // ftp://127.0.0.1:<port>/<folder>/ (no account in it).
    QUrl url(const QString &folder = QStringLiteral("incoming")) const;
    void setFault(Fault fault, qint64 dropAfterBytes = 0)
    {
        m_fault = fault;
        m_dropAfter = dropAfterBytes;
    }

    // On: EPSV is refused, so the client falls back to PASV.
    void setRefusesEpsv(bool refuse) { m_refuseEpsv = refuse; }
    // Off: received bytes are counted, not kept (for measuring the sender alone).
    void setKeepsFiles(bool keep) { m_keepFiles = keep; }
    qint64 receivedBytes() const { return m_receivedBytes; }

    // Files stored whole, by the path the client gave (CWDs joined with the STOR name).
    const QHash<QByteArray, QByteArray> &files() const { return m_files; }
    // Every command line received, in order.
    const QList<QByteArray> &commands() const { return m_commands; }

private:
    void onControl();
    void onCommand(QTcpSocket *control, const QByteArray &line);
    void openPassive(QTcpSocket *control, bool extended);
    void finishData(QTcpSocket *control);

    QTcpServer m_server;
    QByteArray m_user;
    QByteArray m_password;
    Fault m_fault = Fault::None;
    bool m_keepFiles = true;
    bool m_refuseEpsv = false;
    qint64 m_receivedBytes = 0;
    qint64 m_dropAfter = 0;
    QHash<QByteArray, QByteArray> m_files;
    QList<QByteArray> m_commands;

    // One client at a time.
    QByteArray m_givenUser;
    QByteArray m_cwd = "/";
    QByteArray m_storPath;
    QByteArray m_received;
    bool m_storing = false;
    QPointer<QTcpServer> m_passive;
    QPointer<QTcpSocket> m_data;
};

} // namespace tessivar::test
