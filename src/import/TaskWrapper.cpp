/*
 * Runs one outside program through a QProcess and turns its life into three signals. startProcess
 * emits processStarted, launches arguments[0] with the rest as its arguments, writes any standard
 * input and closes that channel. Merged output is passed on chunk by chunk. Both a normal finish
 * and a failure to start lead to stopProcess, which m_finished limits to one run: it drains the
 * remaining output and emits processFinished.
 */
#include "import/TaskWrapper.h"

namespace tessivar {

TaskWrapper::TaskWrapper(QStringList arguments, QObject *parent)
    : QObject(parent), m_arguments(std::move(arguments))
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyRead, this, &TaskWrapper::readOutput);
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // A crash counts as -1, the same as a program that never started.
        m_exitCode = status == QProcess::NormalExit ? code : -1;
        stopProcess();
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            Q_EMIT appendOutput(tr("%1 could not be started: %2")
                                    .arg(m_arguments.value(0), m_process.errorString()));
            stopProcess();
        }
    });
}

TaskWrapper::~TaskWrapper()
{
    // Disconnected first, so the kill below cannot reach stopProcess or emit signals from an
    // object being destroyed.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void TaskWrapper::startProcess()
{
    Q_EMIT processStarted();
    // With no program, start and finish are reported at once and the exit code stays -1.
    if (m_arguments.isEmpty()) {
        stopProcess();
        return;
    }
    m_process.start(m_arguments.first(), m_arguments.mid(1));
    if (!m_input.isEmpty())
        m_process.write(m_input);
    m_process.closeWriteChannel();
}

void TaskWrapper::readOutput()
{
    const QByteArray chunk = m_process.readAll();
    if (!chunk.isEmpty())
        Q_EMIT appendOutput(QString::fromUtf8(chunk));
}

void TaskWrapper::stopProcess()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_process.state() != QProcess::NotRunning) {
        // The process gets 3 s to exit after terminate before it is killed.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    readOutput();
    Q_EMIT processFinished();
}

} // namespace tessivar
