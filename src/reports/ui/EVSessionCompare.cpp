/*
 * Builds a window with two tables that compares the document's two selected sessions, and rebuilds
 * its shared ComparisonData whenever the tolerance pop-up, the same-time option or the document's
 * session selection changes. setupData gathers the rows of both sessions into one list of
 * ComparedRecording and pairs them with SessionComparison::pair. The same data then goes to both
 * side models, and the marker runs go to the left scroll bar. Each side's header shows the
 * session's file code, dates and threshold in the session's own time zone and locale, and the two
 * tables follow each other's vertical position.
 */
#include "reports/ui/EVSessionCompare.h"

#include "mainwindow/document/DocumentSelection.h"
#include "model/ModelEnvironment.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "reports/ReportFolder.h"
#include "reports/ui/EVCompareSessionsScroller.h"
#include "store/ObjectContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace tessivar {

EVSessionCompare::EVSessionCompare(EVDocument *document, QWidget *parent)
    : ChildWindowController(document, parent)
{
    setObjectName(QStringLiteral("EVSessionCompare"));
    // The document's display name prefixes the title only when there is a document.
    setWindowTitle((document ? document->displayName() + QStringLiteral(" - ") : QString())
                   + tr("Compare Sessions"));
    setMinimumSize(800, 600);
    m_leftModel = new SessionComparisonModel(SessionComparisonModel::Side::Left, this);
    m_rightModel = new SessionComparisonModel(SessionComparisonModel::Side::Right, this);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *options = new QHBoxLayout;
    m_timeDifference = new QComboBox(central);
    m_timeDifference->setObjectName(QStringLiteral("timeDifferencePopup"));
    for (int seconds : tolerances())
        m_timeDifference->addItem(tr("%1 s tolerance").arg(seconds));
    // Index 2 of tolerances() {0, 1, 2, 5, 10} selects 2 s at start.
    m_timeDifference->setCurrentIndex(2);
    m_sameTime = new QCheckBox(tr("Skip recordings at the same time as the one before"),
                               central);
    options->addWidget(new QLabel(tr("Pair recordings within:"), central));
    options->addWidget(m_timeDifference);
    options->addSpacing(16);
    options->addWidget(m_sameTime);
    options->addStretch(1);
    layout->addLayout(options);

    auto *sides = new QSplitter(Qt::Horizontal, central);
    sides->addWidget(buildSide(m_leftHeader, m_left, m_leftModel, tr("Left session")));
    sides->addWidget(buildSide(m_rightHeader, m_right, m_rightModel, tr("Right session")));
    layout->addWidget(sides, 1);
    setCentralWidget(central);

    // The scroller replaces the left table's bar before synchronise runs, because synchronise
    // connects to whichever vertical bar is in place at that moment.
    m_scroller = new EVCompareSessionsScroller(m_left);
    m_left->setVerticalScrollBar(m_scroller);
    // Connected both ways, so scrolling either side moves the other.
    synchronise(m_left, m_right);
    synchronise(m_right, m_left);

    connect(m_timeDifference, &QComboBox::currentIndexChanged, this,
            &EVSessionCompare::setupData);
    connect(m_sameTime, &QCheckBox::toggled, this, &EVSessionCompare::setIgnoreIfSameTime);
    if (document)
        connect(document->selection(), &DocumentSelection::selectedSessionsChanged, this,
                &EVSessionCompare::setupData);
    resize(1000, 680);
    // The first build; it does nothing unless exactly two sessions are already selected.
    setupData();
}

EVSessionCompare::~EVSessionCompare() = default;

QList<int> EVSessionCompare::tolerances()
{
    // The pop-up's titles are made from these numbers, and tolerance() reads the seconds back from
    // the title text, not from the index.
    return {0, 1, 2, 5, 10};
}

QWidget *EVSessionCompare::buildSide(Header &header, QTableView *&table,
                                     SessionComparisonModel *model, const QString &title)
{
    // The box is made without a parent and is re-parented when buildSide's result is added to the
    // splitter.
    header.box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(header.box);
    auto *form = new QFormLayout;
    const auto field = [&](QLabel *&label, const QString &name) {
        label = new QLabel(header.box);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(name, label);
    };
    field(header.filecode, tr("File code:"));
    field(header.sampledate, tr("Sample date:"));
    field(header.startTime, tr("Start:"));
    field(header.stopTime, tr("Stop:"));
    field(header.threshold, tr("Threshold:"));
    layout->addLayout(form);
    table = new QTableView(header.box);
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    // Both tables use the same fixed 20 px rows and per-pixel scrolling, so an equal scroll value
    // lines up the same row positions on the two sides.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 150);
    table->setColumnWidth(1, 150);
    layout->addWidget(table, 1);
    return header.box;
}

void EVSessionCompare::synchronise(QTableView *from, QTableView *to)
{
    // Only the vertical position is followed; an equal value ends the echo.
    connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to, [to](int value) {
        if (to->verticalScrollBar()->value() != value)
            to->verticalScrollBar()->setValue(value);
    });
}

double EVSessionCompare::tolerance() const
{
    return SessionComparison::toleranceFromTitle(m_timeDifference->currentText());
}

void EVSessionCompare::setIgnoreIfSameTime(bool on)
{
    // The box is set only when it differs, so a call coming from its own toggled signal does not
    // set it again.
    m_ignoreIfSameTime = on;
    if (m_sameTime->isChecked() != on)
        m_sameTime->setChecked(on);
    setupData();
}

void EVSessionCompare::setupData()
{
    EVDocument *doc = document();
    if (!doc)
        return;
    const QList<ObjectId> selected = doc->selectedSessions();
    // Any selection other than two sessions leaves the previous comparison on screen.
    if (selected.size() != 2)
        return;
    ObjectContext &context = *doc->managedObjectContext();
    auto data = std::make_shared<ComparisonData>();
    std::vector<ComparedRecording> walk;
    // Side 0 is the first selected session (left) and side 1 the second (right); the rows of both
    // go into one walk and one snapshot list.
    for (int side = 0; side < 2; ++side) {
        auto rows = SessionComparison::snapshots(context, selected.at(side));
        if (!rows) {
            // A failed read only logs; nothing has been stored yet, so the previous comparison
            // stays.
            qCWarning(lcReports).noquote() << rows.errorMessage();
            return;
        }
        for (const QVariantList &row : std::as_const(*rows)) {
            ComparedRecording r;
            r.left = side == 0;
            const QDateTime time = row.value(0).toDateTime();
            // A row without a valid time in column 0 is kept, marked hasTime false with timeMs 0.
            r.hasTime = time.isValid();
            r.timeMs = r.hasTime ? time.toMSecsSinceEpoch() : 0;
            // The index points into the combined snapshot list: with 3 left rows taking 0 to 2,
            // the first right row gets 3.
            r.index = int(data->snapshots.size());
            data->snapshots.append(row);
            walk.push_back(r);
        }
    }
    data->layout = SessionComparison::pair(std::move(walk), tolerance(), m_ignoreIfSameTime);
    m_sessions = selected;
    fillHeader(m_leftHeader, selected.at(0));
    fillHeader(m_rightHeader, selected.at(1));
    // Both models share this one data object through the shared pointer.
    m_data = data;
    m_leftModel->setData(data);
    m_rightModel->setData(data);
    // The markers are scaled against the number of paired rows, not the number of recordings.
    m_scroller->setMarkers(data->layout.markersLeft, data->layout.markersRight,
                           data->layout.rows.size());
    m_left->viewport()->update();
    m_right->viewport()->update();
}

void EVSessionCompare::fillHeader(Header &header, const ObjectId &id)
{
    // A missing object or one that is not a Session leaves blank labels and falls back to the
    // system environment.
    auto *session = dynamic_cast<Session *>(
        document()->managedObjectContext()->objectWithId(id));
    // Times in the document's zone and locale, as its lists show them.
    const ModelEnvironment &environment =
        session ? session->environment() : *ModelEnvironment::system();
    // Only the left session's time zone is used, and it is given to both models so the two sides
    // show times alike.
    if (&header == &m_leftHeader) {
        m_leftModel->setTimeZone(environment.timeZone);
        m_rightModel->setTimeZone(environment.timeZone);
    }
    const auto dateText = [&environment](const QDateTime &date, bool withTime) {
        if (!date.isValid())
            return QString();
        const QDateTime local = date.toTimeZone(environment.timeZone);
        // The sample date shows only its date; start and stop show date and time.
        return withTime ? environment.locale.toString(local, QLocale::ShortFormat)
                        : environment.locale.toString(local.date(), QLocale::ShortFormat);
    };
    header.filecode->setText(session ? session->filecode() : QString());
    header.sampledate->setText(session ? dateText(session->sampledate(), false) : QString());
    header.startTime->setText(session ? dateText(session->starttime(), true) : QString());
    header.stopTime->setText(session ? dateText(session->stoptime(), true) : QString());
    const SessionDetails *details = session ? session->myDetails() : nullptr;
    header.threshold->setText(details ? details->thresholdUI() : QString());
}

QStringList EVSessionCompare::headerTexts(bool left) const
{
    const Header &h = left ? m_leftHeader : m_rightHeader;
    // The order follows the header's fields: file code, sample date, start, stop, threshold.
    return {h.filecode->text(), h.sampledate->text(), h.startTime->text(),
            h.stopTime->text(), h.threshold->text()};
}

} // namespace tessivar
