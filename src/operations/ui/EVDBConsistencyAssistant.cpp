/*
 * Builds the database-check window with two option boxes, a read-only result table, a status line
 * and Check and Go to Session buttons. Check first makes the main window list All Sessions. It
 * then saves unsaved edits and starts ConsistencyCheck on the session ids that window shows. The
 * check's finished signal fills the table through showRows. Go to Session looks up the session in
 * m_rows by the selected row's index, so m_rows and the table rows must keep the same order. The
 * help popover is built on first use and reused.
 */
#include "operations/ui/EVDBConsistencyAssistant.h"

#include "mainwindow/document/EVDocument.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "mainwindow/tables/ui/SessionCellDelegate.h"
#include "services/UserInterfaceService.h"
#include "store/Store.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QDebug>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// Column indexes of the result table. ColumnCount is the number of columns the table is created
// with, and FirstColumn holds the session's filecode and type icon.
enum Column { FirstColumn, DateColumn, StartColumn, StopColumn, ProblemColumn, ColumnCount };

// One of the three problem marks: a letter in a disc, red when the problem is there and
// drawn dimmed when it is not.
QPixmap problemMark(QChar letter, bool present)
{
    // The pixmap is made twice the logical size with a device pixel ratio of 2, so the 16x16 mark
    // stays sharp on high-density screens while painting still uses 16-unit logical coordinates.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(present ? QColor(0xd0, 0x30, 0x2a) : QColor(0xd8, 0xd8, 0xd8));
    // The 15-unit disc is inset by half a unit so its antialiased edge is not clipped at the
    // pixmap border.
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(present ? Qt::white : QColor(0xa0, 0xa0, 0xa0));
    painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString(letter));
    return pixmap;
}

// The problem column's cell: `startStoppProblem`, `locationproblem` and `recProblem`.
QWidget *problemCell(const ConsistencyCheck::Row &row, QWidget *parent)
{
    // Each of the three labels is named after its problem, so code that looks up these names can
    // find a mark in a row's cell.
    auto *cell = new QWidget(parent);
    cell->setObjectName(QStringLiteral("SessionTableProblemCell"));
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(6);
    const struct {
        const char *name;
        QChar letter;
        bool present;
        QString tip;
    } marks[] = {
        {"startStoppProblem", QLatin1Char('T'), row.timeProblem,
         EVDBConsistencyAssistant::tr("Sample date more than a day from start or stop")},
        {"locationproblem", QLatin1Char('L'), row.locationProblem,
         EVDBConsistencyAssistant::tr("No location")},
        {"recProblem", QLatin1Char('R'), row.recProblem,
         EVDBConsistencyAssistant::tr("Recordings outside the session's start and stop")},
    };
    // All three marks are always added, present or not. An absent mark gets the grey colours and a
    // disabled label, so the three letters keep the same places in every row.
    for (const auto &mark : marks) {
        auto *label = new QLabel(cell);
        label->setObjectName(QString::fromLatin1(mark.name));
        label->setPixmap(problemMark(mark.letter, mark.present));
        label->setEnabled(mark.present);
        label->setToolTip(mark.tip);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return cell;
}

// An invalid time gives empty text, leaving the cell blank. With withDate the text is only the
// local date; without it, it is the local date and time, both in the locale's short format.
QString shortDateTime(const QDateTime &at, bool withDate)
{
    if (!at.isValid())
        return {};
    const QDateTime local = at.toLocalTime();
    return withDate ? QLocale().toString(local.date(), QLocale::ShortFormat)
                    : QLocale().toString(local, QLocale::ShortFormat);
}

} // namespace

EVDBConsistencyAssistant::EVDBConsistencyAssistant(EVDocument *document,
                                                   EVDocumentWindow *window,
                                                   UserInterfaceService *ui)
    : ChildWindowController(document), m_window(window), m_ui(ui)
{
    setObjectName(Layout);
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *options = new QHBoxLayout;
    m_includeRecordingCheck = new QCheckBox(tr("Check recording times"), central);
    m_includeRecordingCheck->setObjectName(QStringLiteral("includeRecordingCheck"));
    m_ignoreMissingLocation = new QCheckBox(tr("Ignore missing locations"), central);
    m_ignoreMissingLocation->setObjectName(QStringLiteral("ignoreMissingLocation"));
    m_help = new QToolButton(central);
    m_help->setText(QStringLiteral("?"));
    m_help->setObjectName(QStringLiteral("helpButton"));
    options->addWidget(m_includeRecordingCheck);
    options->addWidget(m_ignoreMissingLocation);
    options->addStretch(1);
    options->addWidget(m_help);
    layout->addLayout(options);

    // The table is read-only and selects single whole rows. gotoSession reads only the first
    // selected row, so at most one session can be chosen.
    m_table = new QTableWidget(0, ColumnCount, central);
    m_table->setObjectName(QStringLiteral("resultTable"));
    m_table->setHorizontalHeaderLabels(
        {tr("Session"), tr("Date"), tr("Start"), tr("Stop"), tr("Problems")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(FirstColumn, 150);
    m_table->setColumnWidth(DateColumn, 90);
    m_table->setColumnWidth(StartColumn, 160);
    m_table->setColumnWidth(StopColumn, 160);
    m_table->setWordWrap(false);
    layout->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    m_status = new QLabel(central);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    auto *gotoButton = new QPushButton(tr("Go to Session"), central);
    gotoButton->setObjectName(QStringLiteral("gotoSession"));
    auto *runButton = new QPushButton(tr("Check"), central);
    runButton->setObjectName(QStringLiteral("runDiagnosis"));
    runButton->setDefault(true);
    buttons->addWidget(m_status, 1);
    buttons->addWidget(gotoButton);
    buttons->addWidget(runButton);
    layout->addLayout(buttons);
    setCentralWidget(central);
    resize(720, 460);

    connect(runButton, &QPushButton::clicked, this, &EVDBConsistencyAssistant::runDiagnosis);
    connect(gotoButton, &QPushButton::clicked, this, &EVDBConsistencyAssistant::gotoSession);
    // Double-clicking a cell also goes to its session. The cell's row and column arguments are
    // dropped, and gotoSession works from the selection.
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            &EVDBConsistencyAssistant::gotoSession);
    connect(m_help, &QToolButton::clicked, this, &EVDBConsistencyAssistant::showHelp);
    // Results arrive only through the check's finished signal. runDiagnosis returns before the
    // check has run.
    connect(&m_check, &ConsistencyCheck::finished, this, &EVDBConsistencyAssistant::showRows);
}

QString EVDBConsistencyAssistant::windowTitleForDocumentDisplayName(const QString &displayName)
{
    return displayName + QStringLiteral(" - DB Check");
}

void EVDBConsistencyAssistant::whenAllSessionsListed(std::function<void()> then)
{
    // Without a main window nothing runs, not even `then`.
    if (!m_window)
        return;
    // All Sessions is the sidebar group at index path {0}. If it is selected and the selection
    // chain has no pending work, the list is current and `then` runs at once.
    const bool allSessions = m_window->groupSelectionIndexPath() == IndexPath{0};
    if (allSessions && !m_window->selectionChain()->hasPendingWork()) {
        then();
        return;
    }
    // The main window lists All Sessions a moment after the sidebar selection changed.
    m_waitingForList = true;
    // The connection is held in a shared pointer so the lambda can disconnect itself on the first
    // sessionSetChanged. That way `then` runs only once. While waiting, m_waitingForList keeps
    // isChecking true.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_window->selectionChain(), &SelectionChain::sessionSetChanged, this,
                          [this, connection, then = std::move(then)] {
                              disconnect(*connection);
                              m_waitingForList = false;
                              then();
                          });
    // Already selected, with work still due: the list is made now rather than waited for.
    if (allSessions)
        m_window->generateSet();
    else
        m_window->selectGroup(IndexPath{0});
}

void EVDBConsistencyAssistant::runDiagnosis()
{
    // The status is set before any waiting, so "Checking …" shows while the list is still being
    // made.
    m_status->setText(tr("Checking …"));
    whenAllSessionsListed([this] { checkListedSessions(); });
}

void EVDBConsistencyAssistant::checkListedSessions()
{
    // This runs as a callback, possibly after the list finished loading, so the document and
    // window are checked again here.
    EVDocument *doc = document();
    if (!doc || !m_window)
        return;
    // The check reads the database file; what is only in memory is saved first.
    if (doc->isDocumentEdited()) {
        // A failed save only logs its message. The check still runs on the database file as it
        // stands.
        if (const Status saved = doc->save(); !saved)
            qWarning().noquote() << saved.errorMessage();
    }
    ConsistencyCheck::Options options;
    options.includeRecordingCheck = m_includeRecordingCheck->isChecked();
    options.ignoreMissingLocation = m_ignoreMissingLocation->isChecked();
    // The ids are the sessions the main window shows now, which is All Sessions because this only
    // runs from whenAllSessionsListed.
    m_check.start(doc->store(), m_window->shownSessionIds(), options);
}

void EVDBConsistencyAssistant::showRows(const QList<ConsistencyCheck::Row> &rows,
                                        const QString &error)
{
    // Row i of the table is m_rows[i]. gotoSession depends on this to map a selected row back to
    // its session.
    m_rows = rows;
    m_table->clearContents();
    m_table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const ConsistencyCheck::Row &row = rows.at(i);
        auto *first = new QTableWidgetItem(row.filecode);
        const QString image = SessionTableModel::sessionTypeImage(row.sessionType);
        if (!image.isEmpty())
            first->setIcon(SessionCellDelegate::icon(image));
        m_table->setItem(i, FirstColumn, first);
        m_table->setItem(i, DateColumn, new QTableWidgetItem(shortDateTime(row.startdate, true)));
        m_table->setItem(i, StartColumn,
                         new QTableWidgetItem(shortDateTime(row.starttime, false)));
        m_table->setItem(i, StopColumn, new QTableWidgetItem(shortDateTime(row.endtime, false)));
        // An empty item sits under the problem widget, so this column has an item like the others.
        // The marks themselves are drawn by the widget.
        m_table->setItem(i, ProblemColumn, new QTableWidgetItem);
        m_table->setCellWidget(i, ProblemColumn, problemCell(row, m_table));
    }
    // An error from the check replaces the count in the status line, and no alert is shown.
    if (!error.isEmpty()) {
        m_status->setText(error);
    } else {
        // %n picks the plural form for the count, e.g. 3 rows give "3 session(s)" in its
        // translated plural.
        m_status->setText(tr("%n session(s) listed", "", int(rows.size())));
        // An empty result without an error means no session had a problem. The informational alert
        // goes only through the interface service, and only when one was given.
        if (rows.isEmpty() && m_ui) {
            Alert alert;
            alert.style = AlertStyle::Informational;
            alert.title = tr("No errors");
            alert.text = tr("No errors found when analysing the database with selected "
                            "parameters.");
            alert.buttons = {tr("Ok")};
            alert.window = this;
            m_ui->alert(alert);
        }
    }
    // Emitted on error and on success alike, once the table has been filled.
    Q_EMIT diagnosisShown();
}

void EVDBConsistencyAssistant::gotoSession()
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty() || !m_window)
        return;
    // m_rows.value returns a default-constructed row for an index outside the list instead of
    // failing.
    const ObjectId session = m_rows.value(selected.first().row()).session;
    // The session id is captured by value, because the table may be refilled before All Sessions
    // is listed.
    whenAllSessionsListed([this, session] {
        // The callback may run later, so the window is checked again before selecting.
        if (m_window)
            m_window->selectSessions({session}, true);
    });
}

void EVDBConsistencyAssistant::showHelp()
{
    const QString text = tr(
        "<p><b>T</b>: the sample date lies more than a day away from the session's start or "
        "stop time.</p><p><b>L</b>: the session has no location (not listed when missing "
        "locations are ignored).</p><p><b>R</b>: recordings lie more than 10 seconds before "
        "the session's start or after its stop (only when recording times are checked).</p>"
        "<p>Choose a session and <i>Go to Session</i> to correct it in the main window; "
        "<i>Check</i> again afterwards.</p>");
    // The popover is built on the first call, with that call's text. Later calls only move it and
    // show it again.
    if (!m_helpPopover) {
        m_helpPopover = new QFrame(this, Qt::Popup);
        m_helpPopover->setObjectName(QStringLiteral("helpPopover"));
        m_helpPopover->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(m_helpPopover);
        auto *label = new QLabel(text, m_helpPopover);
        label->setWordWrap(true);
        label->setFixedWidth(320);
        layout->addWidget(label);
        m_helpPopover->adjustSize();
    }
    // Above the button, its right edges lined up.
    const QPoint corner = m_help->mapToGlobal(QPoint(m_help->width(), 0));
    // Lines up the popover's right edge with the button's right edge and puts its bottom 4 pixels
    // above the button's top.
    m_helpPopover->move(corner.x() - m_helpPopover->width(),
                        corner.y() - m_helpPopover->height() - 4);
    // As a Qt::Popup it closes on a click outside, and the next call shows it again.
    m_helpPopover->show();
}

} // namespace tessivar
