#pragma once

#include <QObject>
#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace tessivar {

// Runs an outside program with its standard output and error on one channel and reports
// its start, each chunk of output (as UTF-8 text) and its end. arguments[0] is the
// program. GUI thread.
class TaskWrapper : public QObject {
    Q_OBJECT
public:
    explicit TaskWrapper(QStringList arguments, QObject *parent = nullptr);
    ~TaskWrapper() override;

    // Bytes the program reads on its standard input, which is then closed (before start).
    void setStandardInput(const QByteArray &input) { m_input = input; }
    void startProcess();
    // Ends the process if it still runs, passes on what output is left and reports the end
    // (once).
    void stopProcess();

    const QStringList &arguments() const { return m_arguments; }
    // The exit code; -1 when the program did not start or crashed.
    int exitCode() const { return m_exitCode; }

Q_SIGNALS:
    void processStarted();
    void appendOutput(const QString &text);
    void processFinished();

private:
    void readOutput();

    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_input;
    bool m_finished = false;
    int m_exitCode = -1;
};

} // namespace tessivar
