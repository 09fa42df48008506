/*
 * Builds the split sheet with date pickers for the first and last night, two hour fields and a
 * progress bar. The caller fills the dates through setSessionStartDate and setSessionEndDate,
 * which also record the time zone request() uses. startSplit builds the request from the fields,
 * splits the first selected session with SessionNightSplit, shows the last new night in the
 * session list, and always closes the sheet as Rejected.
 */
#include "operations/ui/EVSessionSplit.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Session.h"
#include "operations/ui/SessionListRefresh.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessivar {

EVSessionSplit::EVSessionSplit(EVDocument *document, QWidget *window)
    : QDialog(window), m_document(document)
{
    setObjectName(Layout);
    setWindowTitle(tr("Split Session"));
    // Window-modal on the document window. The sheet deletes itself after it closes.
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(380);

    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Split the selected session into one session per night."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    m_startDate = new QDateTimeEdit;
    m_startDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_startDate->setCalendarPopup(true);
    m_endDate = new QDateTimeEdit;
    m_endDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_endDate->setCalendarPopup(true);
    m_startHour = new QLineEdit;
    m_endHour = new QLineEdit;
    for (QLineEdit *hour : {m_startHour, m_endHour}) {
        // Three characters at most. SessionNightSplit::readHour turns the text into the hour.
        hour->setMaxLength(3);
        hour->setFixedWidth(48);
    }
    form->addRow(tr("First night:"), m_startDate);
    form->addRow(tr("Last night:"), m_endDate);
    form->addRow(tr("Night starts at hour:"), m_startHour);
    form->addRow(tr("Night ends next day at hour:"), m_endHour);
    layout->addLayout(form);
    m_progressBar = new QProgressBar;
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressBar);

    auto *buttons = new QDialogButtonBox;
    QPushButton *start = buttons->addButton(tr("Split"), QDialogButtonBox::AcceptRole);
    start->setObjectName(QStringLiteral("startSplit"));
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &EVSessionSplit::startSplit);
    connect(buttons, &QDialogButtonBox::rejected, this, &EVSessionSplit::cancel);
    layout->addWidget(buttons);
}

void EVSessionSplit::setSessionStartDate(const QDateTime &date)
{
    // Both setters write m_zone, so the zone of the last date set is the one used. Before either
    // is called, it is the system time zone.
    m_zone = date.timeZone();
    m_startDate->setDate(date.date());
}

void EVSessionSplit::setSessionEndDate(const QDateTime &date)
{
    m_zone = date.timeZone();
    m_endDate->setDate(date.date());
}

SessionNightSplit::Request EVSessionSplit::request() const
{
    SessionNightSplit::Request request;
    // The days as shown, at noon: the nights are counted from noon to noon.
    request.startDate = QDateTime(m_startDate->date(), QTime(12, 0), m_zone);
    request.endDate = QDateTime(m_endDate->date(), QTime(12, 0), m_zone);
    request.startHour = SessionNightSplit::readHour(m_startHour->text());
    request.endHour = SessionNightSplit::readHour(m_endHour->text());
    return request;
}

void EVSessionSplit::startSplit()
{
    if (m_document && m_document->selection()) {
        const QList<Session *> sessions = m_document->selection()->selectedSessionRecords();
        if (!sessions.isEmpty()) {
            const SessionNightSplit::Request r = request();
            // A range of 0 to 0 turns the bar into a busy indicator.
            m_progressBar->setRange(0, 0); // animated while the split runs
            const QList<Session *> nights =
                SessionNightSplit::split(*m_document, *sessions.first(),
                                         SessionNightSplit::listedRecordings(*m_document), r);
            // Only the last new night is shown. An empty result shows nothing.
            if (!nights.isEmpty())
                showNewSessions(parent(), {nights.last()});
        }
    }
    // Closes as Rejected even after a split, and also when there is no document, no selection or
    // no selected session.
    cancel();
}

void EVSessionSplit::cancel()
{
    // done() ends the window-modal sheet with the given result, which triggers its
    // delete-on-close.
    done(QDialog::Rejected);
}

} // namespace tessivar
