#pragma once

#include "operations/SessionNightSplit.h"

#include <QDialog>
#include <QPointer>
#include <QTimeZone>

class QDateTimeEdit;
class QLineEdit;
class QProgressBar;

namespace tessivar {

class EVDocument;

// The session-split sheet: the first and last night's dates and the hours each night
// starts and ends, then one new session per night. Opened by the document's split-session
// command for one selected session; the document is its delegate. GUI thread.
class EVSessionSplit : public QDialog {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVSessionSplit");

    EVSessionSplit(EVDocument *document, QWidget *window);

    void setSessionStartDate(const QDateTime &date);
    void setSessionEndDate(const QDateTime &date);
    QLineEdit *sessionStartHour() const { return m_startHour; }
    QLineEdit *sessionEndHour() const { return m_endHour; }
    // The dates and hours as the fields hold them now.
    SessionNightSplit::Request request() const;

public Q_SLOTS:
    // Splits the document's first selected session, then closes the sheet.
    void startSplit();
    void cancel();

private:
    QPointer<EVDocument> m_document;
    QDateTimeEdit *m_startDate = nullptr;
    QDateTimeEdit *m_endDate = nullptr;
    QLineEdit *m_startHour = nullptr;
    QLineEdit *m_endHour = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};

} // namespace tessivar
