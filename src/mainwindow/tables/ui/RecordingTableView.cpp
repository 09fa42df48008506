/*
 * Shows a document's recordings and turns keys, mouse and preference changes into actions. Rows
 * come from RecordingTableModel. The view hands them to RecordingCellDelegate for the look, to
 * OpenWithMenu for the context menu, to SpeciesKeyNavigation for the space bar and to
 * SpeciesKeyAssigner for the digit keys. Watched preferences are reread whenever they change. The
 * time bands are reset on any change to the rows, their order or the band settings. Holding Alt
 * emphasises the selection's session in the linked session table until Alt is released or focus
 * leaves.
 */
#include "mainwindow/tables/ui/RecordingTableView.h"

#include "services/Preferences.h"
#include "services/ApplicationServices.h"
#include "services/UserInterfaceService.h"
#include "mainwindow/document/ChildWindowCatalog.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/tables/RecordingTableFiles.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/tables/SpeciesKeyNavigation.h"
#include "mainwindow/tables/ui/OpenWithMenu.h"
#include "mainwindow/tables/ui/RecordingCellDelegate.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "model/Recording.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>

namespace tessivar {

namespace {

// Preference keys read by this view; the last two are read afresh at each space bar press.
const QString kShowTemperature = QStringLiteral("ShowTemperatureColumn");
const QString kShowWindSpeed = QStringLiteral("ShowWindSpeedColumn");
const QString kIndicateState = QStringLiteral("IndicateRecordingState");
const QString kIndicateType = QStringLiteral("IndicateRecordingType");
const QString kBandColour = QStringLiteral("AlternateTableColor");
const QString kCombineInterval = QStringLiteral("RecordingCombineInterval");
const QString kControlMode = QStringLiteral("IntervalControlRecordings");
const QString kControlStep = QStringLiteral("IntervalForControlRecordings");

// The space bar scrolls after the selection settled.
constexpr int kScrollDelayMs = 100;

} // namespace

// The beep is a member so it can be replaced; by default it sounds the system beep.
RecordingTableView::RecordingTableView(QWidget *parent)
    : QTableView(parent),
      m_delegate(new RecordingCellDelegate(this)),
      m_openWith(new OpenWithMenu(this)),
      m_beep([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("recordingTable"));
    setItemDelegate(m_delegate);
    // The delegate is a child of this view, so the captured pointer never outlives the view.
    m_delegate->setBandQuery([this](int row) { return isBandedRow(row); });
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Alternating rows stay on until time banding replaces them.
    setAlternatingRowColors(true);
    setShowGrid(false); // vertical lines only, drawn in paintEvent
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    verticalHeader()->hide();
    // Uniform rows: a list of a hundred thousand recordings scrolls without measuring.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 6 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // A header click sorts the model itself with the chosen column and order.
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                if (model())
                    model()->sort(column, order);
            });
    // Asked only when the tables entry is chosen. With nothing selected it shows the "no
    // recordings" alert on this window, then returns nullopt, so the menu itself reports nothing.
    m_openWith->setTableSource([this]() -> std::optional<QStringList> {
        std::optional<QStringList> tables =
            ChildWindowCatalog::selectedFiles(selectedRecordings());
        if (!tables && m_ui) {
            Alert alert = ChildWindowCatalog::noRecordingsAlert();
            alert.window = window();
            m_ui->alert(alert);
        }
        return tables;
    });
}

RecordingTableView::~RecordingTableView() = default;

void RecordingTableView::setModel(QAbstractItemModel *model)
{
    // A new model invalidates every band, so the bands are reset straight away.
    QTableView::setModel(model);
    resetBands();
    if (model) {
        // Bands depend on row positions and times, so any change to the rows or their order resets
        // them.
        connect(model, &QAbstractItemModel::modelReset, this, &RecordingTableView::resetBands);
        connect(model, &QAbstractItemModel::layoutChanged, this,
                &RecordingTableView::resetBands);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RecordingTableView::resetBands);
        connect(model, &QAbstractItemModel::rowsInserted, this,
                &RecordingTableView::resetBands);
        // The model lists by recording time until the user sorts otherwise.
        const QSignalBlocker blocker(horizontalHeader());
        // The blocker keeps this change from reaching sortIndicatorChanged, so setting the
        // indicator does not sort the model again.
        horizontalHeader()->setSortIndicator(RecordingTableModel::RecordingTimeColumn,
                                             Qt::AscendingOrder);
    }
    showColumns();
}

RecordingTableModel *RecordingTableView::recordingModel() const
{
    return qobject_cast<RecordingTableModel *>(model());
}

void RecordingTableView::setPreferences(Preferences *preferences)
{
    // The old preferences are disconnected, so their changes no longer reach this view.
    if (m_preferences)
        disconnect(m_preferences, nullptr, this, nullptr);
    m_preferences = preferences;
    if (preferences)
        connect(preferences, &Preferences::valueChanged, this,
                &RecordingTableView::preferenceChanged);
    // Read at once; with null preferences the delegate keeps its settings and both optional
    // columns are hidden.
    readPreferences();
}

void RecordingTableView::setApplicationServices(ApplicationServices *delegate)
{
    // A null services object changes nothing.
    if (!delegate)
        return;
    setPreferences(delegate->preferences());
    // The key-mapping function may be called after the services object is gone; it then returns an
    // empty table, so no digit finds a name.
    QPointer<ApplicationServices> guarded(delegate);
    setKeyMappings([guarded] {
        return guarded ? guarded->keyMappings() : QHash<QString, QString>();
    });
    const auto applyTitle = [this](const QString &title) {
        // "No Open with": no application takes raw recordings, so the entry stays off.
        const bool available =
            title != ApplicationServices::openWithMenuTitleFor(QString());
        m_openWith->setOpenEntry(title, available);
    };
    applyTitle(delegate->openWithMenuTitle());
    // Later title changes arrive through the signal and go through the same check.
    connect(delegate, &ApplicationServices::openWithMenuTitleChanged, this, applyTitle);
}

void RecordingTableView::preferenceChanged(const QString &key)
{
    // The space bar's mode and step are not watched here because they are read at each key press.
    static const QStringList watched = {kShowTemperature, kShowWindSpeed, kIndicateState,
                                        kIndicateType, kBandColour, kCombineInterval};
    if (!watched.contains(key))
        return;
    readPreferences();
    // New bands change every row's look: the list starts again from the top.
    if (key == kBandColour || key == kCombineInterval) {
        resetBands();
        showFromTop();
    }
}

void RecordingTableView::readPreferences()
{
    // Starting from the current settings keeps timeBanding, which no preference sets.
    RecordingCellDelegate::Settings settings = m_delegate->settings();
    if (m_preferences) {
        settings.indicateState = m_preferences->boolValue(kIndicateState);
        settings.indicateType = m_preferences->boolValue(kIndicateType);
        // An invalid colour keeps the previous band colour.
        if (const QColor colour = m_preferences->colourValue(kBandColour); colour.isValid())
            settings.bandColour = colour;
        m_bands.setInterval(m_preferences->floatValue(kCombineInterval));
    }
    m_delegate->setSettings(settings);
    showColumns();
    viewport()->update();
}

void RecordingTableView::showColumns()
{
    if (!model())
        return;
    // Without preferences both optional columns stay hidden.
    const auto shown = [this](const QString &key) {
        return m_preferences && m_preferences->boolValue(key);
    };
    setColumnHidden(RecordingTableModel::TemperatureColumn, !shown(kShowTemperature));
    setColumnHidden(RecordingTableModel::WindspeedColumn, !shown(kShowWindSpeed));
}

bool RecordingTableView::timeBanding() const
{
    return m_delegate->settings().timeBanding;
}

void RecordingTableView::setTimeBanding(bool on)
{
    RecordingCellDelegate::Settings settings = m_delegate->settings();
    settings.timeBanding = on;
    m_delegate->setSettings(settings);
    // Time bands and alternating rows are never shown together.
    setAlternatingRowColors(!on);
    resetBands();
    showFromTop();
}

void RecordingTableView::showFromTop()
{
    // Back at the top, with the selection kept in view, as after any change of the look.
    if (model() && model()->rowCount() > 0)
        scrollToTop();
    // Scrolling to the first selected row after the top brings the selection into view when it
    // lies further down.
    if (const QList<int> rows = selectedRows(); !rows.isEmpty())
        scrollTo(model()->index(rows.first(), 0));
    viewport()->update();
}

void RecordingTableView::resetBands()
{
    // Only the stored bands are dropped; the repaint asks isBandedRow again for each row it draws.
    m_bands.reset();
    viewport()->update();
}

std::optional<double> RecordingTableView::timeOfRow(int row) const
{
    // The time is in seconds as a double: 1500 ms becomes 1.5. A row without a recording or
    // without a valid time gives nullopt.
    const Recording *recording = recordingModel() ? recordingModel()->recordingAt(row) : nullptr;
    const QDateTime time = recording ? recording->recordingTime() : QDateTime();
    if (!time.isValid())
        return std::nullopt;
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

bool RecordingTableView::isBandedRow(int row)
{
    // Rows outside the table are never banded, and m_bands is not asked about them.
    if (!model() || row < 0 || row >= model()->rowCount())
        return false;
    return m_bands.isBanded(row, [this](int r) { return timeOfRow(r); });
}

QList<int> RecordingTableView::selectedRows() const
{
    return SessionTableView::sortedSelectedRows(selectionModel());
}

QList<Recording *> RecordingTableView::selectedRecordings() const
{
    QList<Recording *> recordings;
    const RecordingTableModel *list = recordingModel();
    if (!list)
        return recordings;
    // Rows without a recording are skipped, so the list can be shorter than the selection.
    for (int row : selectedRows())
        if (Recording *recording = list->recordingAt(row))
            recordings << recording;
    return recordings;
}

QMimeData *RecordingTableView::mimeDataForSelection() const
{
    const QStringList paths = RecordingTableFiles::soundFiles(selectedRecordings());
    // No sound files means no mime data, so no drag starts.
    if (paths.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

void RecordingTableView::startDrag(Qt::DropActions)
{
    // The drag carries the whole selection, whatever row it started on.
    if (QDrag *drag = SessionTableView::selectionDrag(this, mimeDataForSelection()))
        drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void RecordingTableView::updateOpenWithMenu()
{
    // The program is asked again each time the menu opens, so a changed identification program
    // shows at once.
    m_openWith->setProgram(m_identificationProgram ? m_identificationProgram() : QString());
    m_openWith->setFiles(RecordingTableFiles::soundFiles(selectedRecordings()));
}

void RecordingTableView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!model()) {
        // Ignored so the event can go on to the parent widget.
        event->ignore();
        return;
    }
    // Also without a selection: the tables entry then says what to select.
    updateOpenWithMenu();
    // setFiles has just cleared the menu, so the extra actions are added again each time it opens.
    if (!m_contextActions.isEmpty()) {
        m_openWith->addSeparator();
        m_openWith->addActions(m_contextActions);
    }
    m_openWith->popup(event->globalPos());
    event->accept();
}

void RecordingTableView::beep()
{
    // An empty beep function keeps the view silent.
    if (m_beep)
        m_beep();
}

bool RecordingTableView::performKeyPress(QKeyEvent *event)
{
    const int key = event->key();
    const bool anySelected = !selectedRows().isEmpty();
    std::function<void()> *hook = nullptr;
    // Delete and Backspace go to one hook, Return and Enter to another. When a hook is not set,
    // the key falls through to the quick keys and then to the table's own handling.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        hook = &m_hooks.deleteRecordings;
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        hook = &m_hooks.showRecordingDetails;
    if (hook) {
        if (!*hook)
            return false;
        // When a hook is set but nothing is selected, the view beeps and the key is still
        // consumed.
        if (anySelected)
            (*hook)();
        else
            beep();
        return true;
    }
    // Space is always consumed, whether or not anything is selected.
    if (key == Qt::Key_Space) {
        if (anySelected)
            stepToNextControlRow();
        else
            beep();
        return true;
    }
    return false;
}

void RecordingTableView::stepToNextControlRow()
{
    const RecordingTableModel *list = recordingModel();
    if (!list)
        return;
    // Without preferences the view steps to the next recording needing a look, with a step of 10.
    const int mode = m_preferences ? m_preferences->integerValue(kControlMode)
                                   : SpeciesKeyNavigation::NextNeedingControl;
    const int step = m_preferences ? m_preferences->integerValue(kControlStep) : 10;
    const QModelIndex current = currentIndex();
    const QList<int> rows = selectedRows();
    // The walk starts from the current row when it lies inside the selection, otherwise from the
    // last selected row. For selection 3, 4, 7 with current row 4, it starts at 4. The caller has
    // already ensured the selection is not empty.
    const int selected = current.isValid() && rows.contains(current.row()) ? current.row()
                                                                           : rows.last();
    // The predicate builds a fresh taxon cache for every row it checks.
    const ControlStep next = SpeciesKeyNavigation::nextControlRow(
        mode, step, selected, list->rowCount(), [list](int row) {
            const Recording *recording = list->recordingAt(row);
            return recording && SpeciesKeyNavigation::needsControl(*recording);
        });
    switch (next.action) {
    case ControlStep::Action::None:
        return;
    case ControlStep::Action::Beep:
        beep();
        return;
    case ControlStep::Action::Select: {
        const QModelIndex target = list->index(next.row, 0);
        // The whole target row replaces the selection and becomes current.
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect
                                                      | QItemSelectionModel::Rows);
        const int scrollRow = next.scrollRow;
        // The guard and the row check cover a view or model that has changed during the 100 ms
        // delay.
        QPointer<RecordingTableView> self(this);
        QTimer::singleShot(kScrollDelayMs, this, [self, scrollRow] {
            if (self && self->model() && scrollRow < self->model()->rowCount())
                self->scrollTo(self->model()->index(scrollRow, 0));
        });
        return;
    }
    }
}

bool RecordingTableView::performQuickKey(QKeyEvent *event)
{
    const int key = event->key();
    // Only the key codes 0 to 9 are quick keys; any other key falls through.
    if (key < Qt::Key_0 || key > Qt::Key_9)
        return false;
    // The result is reset first, so a digit without a context or key table leaves a NoKey result.
    m_lastQuickKey = QuickKeyResult();
    ObjectContext *context = m_document ? m_document->managedObjectContext() : nullptr;
    // The digit is consumed even when nothing can be assigned, so it never reaches the table's
    // default key handling.
    if (!context || !m_keyMappings)
        return true;
    const QString digit = QString::number(key - Qt::Key_0);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Ctrl turns the digit into the "⌘" form: Ctrl+3 gives "⌘3".
    const QString keyString =
        SpeciesKeyAssigner::keyString(digit, modifiers.testFlag(Qt::ControlModifier));
    // A new assigner is made for each stroke, on the document's current context.
    SpeciesKeyAssigner assigner(*context);
    // Alt held means add to the existing species instead of replacing them.
    m_lastQuickKey = assigner.assignQuickKey(keyString, modifiers.testFlag(Qt::AltModifier),
                                             selectedRecordings(), m_keyMappings());
    // One beep per refused recording plus one for an unknown taxon: two refused recordings give
    // two beeps.
    for (int i = 0; i < m_lastQuickKey.beepCount(); ++i)
        beep();
    // Only a failed lookup shows an alert; the save status stays in m_lastQuickKey.
    if (m_lastQuickKey.outcome == QuickKeyOutcome::FetchFailed && m_ui) {
        Alert alert;
        alert.title = tr("The species could not be looked up");
        alert.text = m_lastQuickKey.error.errorMessage();
        alert.window = window();
        m_ui->alert(alert);
    }
    // Repainted so the changed species and fonts show at once.
    viewport()->update();
    return true;
}

void RecordingTableView::keyPressEvent(QKeyEvent *event)
{
    // Modifiers are tracked before anything else, so the Alt emphasis follows every key, even keys
    // handled below.
    modifiersChanged(event);
    // Action keys first, then digits; anything else goes to the table.
    if (performKeyPress(event) || performQuickKey(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void RecordingTableView::keyReleaseEvent(QKeyEvent *event)
{
    modifiersChanged(event);
    QTableView::keyReleaseEvent(event);
}

void RecordingTableView::focusOutEvent(QFocusEvent *event)
{
    // Alt released in another window never reaches this table.
    if (m_sessionTable && m_sessionTable->emphasizedRow() >= 0)
        highlightSessionRow(false);
    QTableView::focusOutEvent(event);
}

void RecordingTableView::modifiersChanged(QKeyEvent *event)
{
    // Only modifier keys can change the emphasis.
    static const QList<int> modifierKeys{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta,
                                         Qt::Key_Alt, Qt::Key_AltGr};
    if (!modifierKeys.contains(event->key()))
        return;
    // The event of the Alt key itself may or may not count Alt among its modifiers.
    const bool altHeld = event->key() == Qt::Key_Alt
                             ? event->type() == QEvent::KeyPress
                             : event->modifiers().testFlag(Qt::AltModifier);
    // Emphasis is cleared only after Alt has been seen held in this view.
    if (altHeld) {
        m_altSeen = true;
        highlightSessionRow(true);
    } else if (m_altSeen) {
        highlightSessionRow(false);
    }
}

void RecordingTableView::highlightSessionRow(bool on)
{
    if (!m_sessionTable)
        return;
    if (!on) {
        m_sessionTable->setEmphasizedRow(-1);
        return;
    }
    const QList<Recording *> recordings = selectedRecordings();
    // With no selection, nothing is emphasised; the session table is only repainted.
    if (recordings.isEmpty()) {
        m_sessionTable->viewport()->update();
        return;
    }
    // The session of the first selected recording is emphasised.
    m_sessionTable->emphasizeSelectedSession(recordings.first()->mySession());
}

QString RecordingTableView::emptyText()
{
    return tr("no recordings");
}

QString RecordingTableView::emptyHint()
{
    return tr("select a session with recordings");
}

void RecordingTableView::paintEvent(QPaintEvent *event)
{
    // An empty or missing model shows the empty-state text in place of the table.
    if (!model() || model()->rowCount() == 0) {
        QPainter painter(viewport());
        SessionTableView::paintEmptyState(painter, viewport()->rect(), emptyText(),
                                          emptyHint());
        return;
    }
    QTableView::paintEvent(event);
    // Solid vertical lines between the columns, down to the last row.
    QPainter painter(viewport());
    // A faint, mostly transparent black is used for the column lines.
    painter.setPen(QColor(0, 0, 0, 28));
    const int last = model()->rowCount() - 1;
    // The lines stop at the bottom of the last row, or at the viewport's edge when the rows fill
    // it.
    const int bottom = std::min(viewport()->height(),
                                rowViewportPosition(last) + rowHeight(last));
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        // Each line sits on the last pixel of its column, so it stays inside that column's width.
        const int x = columnViewportPosition(column) + columnWidth(column) - 1;
        painter.drawLine(x, 0, x, bottom);
    }
}

} // namespace tessivar
