#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryFile;
class QTimer;

namespace tessivar {

// Runs the identification program the user chose (preference "IdentificationProgram") as a
// child process with the call-measurement tables: as arguments, or, when the list is long,
// as a list file (one path a line) given with "--file-list". The program writes a result
// file beside each table. Reports a missing program, a failing one and one that does not
// end within the time-out (which is then ended). Owned by the document; GUI thread.
class IdentificationProgram : public QObject {
    Q_OBJECT
public:
    static inline const QString PreferenceKey = QStringLiteral("IdentificationProgram");
    // Above this many characters of arguments the tables go in a list file.
    static constexpr qsizetype MaxArgumentChars = 64 * 1024;

    explicit IdentificationProgram(QObject *parent = nullptr);
    ~IdentificationProgram() override;

    void setTimeoutMs(int msecs) { m_timeoutMs = msecs; }
    int timeoutMs() const { return m_timeoutMs; }

    // The message for a hand-off without a chosen program: where to choose it.
    static QString notConfiguredMessage();

    // Starts `program` with `tables`; false (and `failed` at once, queued) when it cannot
    // start. One run at a time: a second call while one runs is refused the same way.
    bool run(const QString &program, const QStringList &tables);
    bool isRunning() const;

Q_SIGNALS:
    void finished();
    // One sentence for the user, naming the program and the problem.
    void failed(const QString &message);

private:
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void processError(QProcess::ProcessError error);
    void timedOut();
    void cleanUp();

    int m_timeoutMs = 10 * 60 * 1000;
    QString m_program;
    QProcess *m_process = nullptr;
    QTimer *m_timer = nullptr;
    std::unique_ptr<QTemporaryFile> m_listFile;
    bool m_timedOut = false;
};

} // namespace tessivar
