/*
 * Runs the chosen program as one child process per run and turns its end into finished() or
 * failed(). run() creates the process, a single-shot timer and, for a long list, a temporary list
 * file. processFinished(), processError() and timedOut() all go through cleanUp(), which nulls
 * m_process so that isRunning() and the next run() see the program idle. A time-out only kills the
 * process, and the report then comes from the finished signal that the kill produces.
 */
#include "sound/IdentificationProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>

namespace tessivar {

IdentificationProgram::IdentificationProgram(QObject *parent) : QObject(parent) {}

IdentificationProgram::~IdentificationProgram()
{
    // Disconnecting first means no finished() or failed() is emitted from an object being
    // destroyed; the wait lasts at most 3 s.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

QString IdentificationProgram::notConfiguredMessage()
{
    return tr("No identification program is chosen. Choose the program that identifies "
              "species from call-measurement tables in Preferences ▸ Advanced ▸ "
              "Identification program, then identify the recordings again.");
}

bool IdentificationProgram::isRunning() const
{
    // True from a successful run() until cleanUp(), including while the process is still starting.
    return m_process != nullptr;
}

bool IdentificationProgram::run(const QString &program, const QStringList &tables)
{
    // Refusals emit failed() through the event loop, so the signal arrives after run() has
    // returned false instead of inside the caller's call.
    auto refuse = [this](const QString &message) {
        QMetaObject::invokeMethod(
            this, [this, message] { Q_EMIT failed(message); }, Qt::QueuedConnection);
        return false;
    };
    if (m_process)
        return refuse(tr("The identification program %1 is still running.").arg(m_program));
    if (program.trimmed().isEmpty())
        return refuse(notConfiguredMessage());
    m_program = program;
    const QFileInfo info(program);
    // A bare name is not checked here; the process looks it up at start, and a miss ends in
    // processError().
    if (info.isAbsolute() && !info.exists())
        return refuse(tr("The identification program %1 does not exist.").arg(program));

    QStringList arguments = tables;
    qsizetype chars = 0;
    for (const QString &t : tables)
        chars += t.size() + 1;
    if (chars > MaxArgumentChars) {
        m_listFile = std::make_unique<QTemporaryFile>(
            QDir::temp().filePath(QStringLiteral("tessivar-tables-XXXXXX.txt")));
        QByteArray list;
        for (const QString &t : tables)
            list += t.toUtf8() + '\n';
        if (!m_listFile->open() || m_listFile->write(list) != list.size()
            || !m_listFile->flush()) {
            const QString message =
                tr("The list of tables for the identification program could not be "
                   "written: %1.").arg(m_listFile->errorString());
            m_listFile.reset();
            return refuse(message);
        }
        arguments = {QStringLiteral("--file-list"), m_listFile->fileName()};
    }

    m_timedOut = false;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output is discarded so it is not buffered in memory, while standard error is kept
    // for the failure message.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, &IdentificationProgram::processFinished);
    connect(m_process, &QProcess::errorOccurred, this, &IdentificationProgram::processError);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &IdentificationProgram::timedOut);
    m_process->start(program, arguments);
    // The timer runs even if the start fails, and processError() then stops it through cleanUp().
    m_timer->start(m_timeoutMs);
    return true;
}

void IdentificationProgram::processFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!m_process)
        return;
    const QString errorText =
        QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed().right(300);
    const bool timedOut = m_timedOut;
    cleanUp();
    // The time-out is tested first because the kill it caused would otherwise be reported as a
    // crash.
    if (timedOut) {
        Q_EMIT failed(tr("The identification program %1 did not finish within %2 s and was "
                         "ended.").arg(m_program).arg(m_timeoutMs / 1000.0));
    } else if (status == QProcess::CrashExit) {
        Q_EMIT failed(tr("The identification program %1 crashed.").arg(m_program));
    } else if (exitCode != 0) {
        QString message =
            tr("The identification program %1 failed (exit code %2).").arg(m_program)
                .arg(exitCode);
        if (!errorText.isEmpty())
            message += QLatin1Char(' ') + errorText;
        Q_EMIT failed(message);
    } else {
        Q_EMIT finished();
    }
}

void IdentificationProgram::processError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || !m_process)
        return;  // the other errors end in finished()
    const QString reason = m_process->errorString();
    cleanUp();
    Q_EMIT failed(tr("The identification program %1 could not be started: %2.")
                      .arg(m_program, reason));
}

void IdentificationProgram::timedOut()
{
    if (!m_process)
        return;
    // The flag tells processFinished() to report a time-out instead of a crash once the kill ends
    // the process.
    m_timedOut = true;
    m_process->kill();
}

void IdentificationProgram::cleanUp()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_process) {
        m_process->disconnect(this);
        // deleteLater() is used because cleanUp() runs inside the process's own signal handlers,
        // and deleting it there would destroy the sender during its emission.
        m_process->deleteLater();
        m_process = nullptr;
    }
    // The temporary list file is removed with its object, after the program has ended.
    m_listFile.reset();
}

} // namespace tessivar
