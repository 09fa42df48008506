#pragma once

#include "base/Result.h"
#include "store/ObjectId.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tessivar {

class ObjectContext;

// Sends the activity entries to the activity database: every request at once through one
// QNetworkAccessManager with a transfer time-out, each reply checked for the session it
// confirms, and one finish a while after the last reply. Owned by the upload window; GUI
// thread only (replies arrive on it).
class ActivityUploader : public QObject {
    Q_OBJECT
public:
    struct Request {
        ObjectId session;
        QString label;  // file code and date, for messages
        QByteArray body;
    };
    struct Problem {
        QString label;
        QString reason;
    };
    struct Outcome {
        QList<ObjectId> confirmed;
        QList<Problem> problems;
        QString firstError;  // the first connection error
        bool cancelled = false;
    };

    explicit ActivityUploader(QUrl address, QObject *parent = nullptr);
    ~ActivityUploader() override;

    void setTransferTimeoutMs(int ms) { m_timeoutMs = ms; }
    // How long after the last reply the run ends (2.0 s); tests shorten it.
    void setFinishDelayMs(int ms) { m_finishDelayMs = ms; }

    // Posts every request; finished() follows once all are answered (at once for none).
    void send(const QList<Request> &requests);
    // Aborts what is still outstanding and finishes now, marked cancelled.
    void cancel();
    bool isRunning() const { return m_running; }

    // "Upload problem": the count, then one line per session and why.
    static QString problemText(const Outcome &outcome);
    // Marks the confirmed sessions as in the database, as one undo step.
    static Status markUploaded(ObjectContext &context, const QList<ObjectId> &sessions);

Q_SIGNALS:
    void progressed(int answered, int total);
    void finished(const tessivar::ActivityUploader::Outcome &outcome);

private:
    void onReply(QNetworkReply *reply, const Request &request);
    void finish();

    QUrl m_address;
    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_finishTimer = nullptr;
    QList<QPointer<QNetworkReply>> m_replies;
    Outcome m_outcome;
    int m_timeoutMs = 30'000;
    int m_finishDelayMs = 2'000;
    int m_outstanding = 0;
    int m_answered = 0;
    int m_total = 0;
    bool m_running = false;
};

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::ActivityUploader::Outcome)
