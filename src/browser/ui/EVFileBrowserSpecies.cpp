// The call browser's species entry, keys and recording flags: the species list with its
// quick keys and saved expansion, the key requests of the call view, the key-info panel and
// the three flag buttons.
#include "browser/ui/EVFileBrowser.h"

#include "browser/BrowserRecordings.h"
#include "browser/KeyInfoText.h"
#include "browser/TaxonExpansion.h"
#include "browser/ui/EVCallViewerTaxonCell.h"
#include "browser/ui/EVCustomCallView.h"
#include "browser/ui/SonaPreviewView.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/tables/SpeciesKeyAssigner.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "model/Recording.h"
#include "model/Taxon.h"
#include "services/ApplicationServices.h"
#include "services/Preferences.h"
#include "store/ObjectContext.h"
#include "taxa/TaxonTreeModel.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

namespace tessivar {

namespace {

// Taxa are entered by their row; the editor's own edits stay in the taxon editor.
class TaxonSort : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Takes away the editable, drag and drop flags from whatever the source model allows, so rows
    // can only be selected and activated, never edited or moved in the outline.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QSortFilterProxyModel::flags(index) & ~Qt::ItemIsEditable
               & ~Qt::ItemIsDragEnabled & ~Qt::ItemIsDropEnabled;
    }
};

} // namespace

// The outline and its Expand All and Collapse All context actions are always built. The model,
// sorting, key delegate and signal links are set up only when the document has a managed object
// context.
void EVFileBrowser::buildSpeciesList()
{
    m_taxonOutline = new QTreeView(m_mainSplit);
    m_taxonOutline->setObjectName(QStringLiteral("taxonOutline"));
    m_taxonOutline->setHeaderHidden(true);
    m_taxonOutline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_taxonOutline->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *expand = new QAction(tr("Expand All"), m_taxonOutline);
    expand->setObjectName(QStringLiteral("expandAll"));
    connect(expand, &QAction::triggered, this, &EVFileBrowser::expandAll);
    auto *collapse = new QAction(tr("Collapse All"), m_taxonOutline);
    collapse->setObjectName(QStringLiteral("collapseAll"));
    connect(collapse, &QAction::triggered, this, &EVFileBrowser::collapseAll);
    m_taxonOutline->addActions({expand, collapse});
    ObjectContext *context = document() ? document()->managedObjectContext() : nullptr;
    if (!context)
        return;
    m_taxa = new TaxonTreeModel(context, this);
    (void)m_taxa->reload();
    m_taxonSort = new TaxonSort(this);
    m_taxonSort->setSourceModel(m_taxa);
    // Rows are ordered by the genus role in ascending order, and only the first column stays
    // visible.
    m_taxonSort->setSortRole(TaxonTreeModel::GenusRole);
    m_taxonSort->sort(0, Qt::AscendingOrder);
    m_taxonOutline->setModel(m_taxonSort);
    for (int column = 1; column < m_taxonSort->columnCount(); ++column)
        m_taxonOutline->hideColumn(column);
    // Each row's cell asks for the quick key mapped to its taxon's abbreviation, so assigned keys
    // show beside the taxa.
    m_taxonOutline->setItemDelegate(new EVCallViewerTaxonCell(
        [this](const QModelIndex &index) {
            return keyEquivForSpecies(index.data(TaxonTreeModel::AbbrevRole).toString());
        },
        m_taxonOutline));
    // Activating a row with Alt held adds the taxon rather than replacing; with Control held,
    // setSpecies refuses it with a beep.
    connect(m_taxonOutline, &QTreeView::activated, this, [this](const QModelIndex &index) {
        const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
        setSpecies(index, modifiers.testFlag(Qt::AltModifier),
                   modifiers.testFlag(Qt::ControlModifier));
    });
    connect(m_taxonOutline, &QTreeView::expanded, this, &EVFileBrowser::saveExpansion);
    connect(m_taxonOutline, &QTreeView::collapsed, this, &EVFileBrowser::saveExpansion);
    // A reload resets the model and loses every expanded row, so the saved expansion is applied
    // again after each reset.
    connect(m_taxa, &QAbstractItemModel::modelReset, this, &EVFileBrowser::restoreExpansion);
    restoreExpansion();
}

// Returns empty without an application service or for an empty abbreviation; otherwise returns the
// application's key mapping entry for that abbreviation.
QString EVFileBrowser::keyEquivForSpecies(const QString &abbrev) const
{
    if (!m_services.application || abbrev.isEmpty())
        return {};
    return m_services.application->keyMappings().value(abbrev);
}

// Skipped while restoreExpansion runs, because each expand it makes emits expanded and would
// otherwise overwrite the saved list before the restore finishes. Rows with no taxon, or with an
// unsaved taxon whose save fails, get an empty identifier.
void EVFileBrowser::saveExpansion()
{
    if (m_restoringExpansion || !m_taxonSort || !m_services.preferences
        || !m_services.preferences->settings())
        return;
    const QStringList uris = TaxonExpansion::save(
        *m_taxonSort, [this](const QModelIndex &i) { return m_taxonOutline->isExpanded(i); },
        [this](const QModelIndex &index) -> QString {
            Taxon *taxon = m_taxa->taxon(m_taxonSort->mapToSource(index));
            if (!taxon)
                return {};
            // A taxon not yet saved has no lasting name; saving gives it one.
            if (taxon->objectId().isTemporary() && !document()->managedObjectContext()->save())
                return {};
            return taxon->objectId().toString();
        });
    m_services.preferences->settings()->setValue(ExpandedTaxaKey, uris);
}

// Each stored identifier is looked up in the sorted model; identifiers that no longer match a row
// are skipped. The flag mutes saveExpansion until the loop ends.
void EVFileBrowser::restoreExpansion()
{
    if (!m_taxonSort || !m_services.preferences || !m_services.preferences->settings())
        return;
    const QStringList uris =
        m_services.preferences->settings()->value(ExpandedTaxaKey).toStringList();
    m_restoringExpansion = true;
    const auto uriOf = [this](const QModelIndex &index) -> QString {
        const Taxon *taxon = m_taxa->taxon(m_taxonSort->mapToSource(index));
        return taxon ? taxon->objectId().toString() : QString();
    };
    for (const QString &uri : uris) {
        const QModelIndex found = TaxonExpansion::find(*m_taxonSort, uri, uriOf);
        if (found.isValid())
            m_taxonOutline->expand(found);
    }
    m_restoringExpansion = false;
}

void EVFileBrowser::expandAll()
{
    m_taxonOutline->expandAll();
}

void EVFileBrowser::collapseAll()
{
    m_taxonOutline->collapseAll();
}

// Hiding gives the whole splitter width to the second pane. Showing reloads the taxa and gives the
// list SpeciesPaneWidth, with the rest going to the other pane but never below zero. For example,
// if SpeciesPaneWidth were 200, a width of 700 gives {200, 500} and a width of 150 gives {200, 0}.
void EVFileBrowser::hideTaxa(bool hidden)
{
    m_taxonOutline->setVisible(!hidden);
    const int total = m_mainSplit->width();
    if (hidden) {
        m_mainSplit->setSizes({0, total});
    } else {
        if (m_taxa)
            (void)m_taxa->reload();
        m_mainSplit->setSizes({SpeciesPaneWidth, std::max(0, total - SpeciesPaneWidth)});
    }
}

// qobject_cast yields null when the parent widget is missing or is not an EVDocumentWindow, and
// recordingTable passes that null on.
EVDocumentWindow *EVFileBrowser::documentWindow() const
{
    // The document window owns its child windows.
    return qobject_cast<EVDocumentWindow *>(parentWidget());
}

RecordingTableView *EVFileBrowser::recordingTable() const
{
    EVDocumentWindow *window = documentWindow();
    return window ? window->recordingTable() : nullptr;
}

// Turns each call-view key request into an action. The flag toggles pass the flag's number to
// updateRecButtons, and table keys beep when there is no recordings table.
void EVFileBrowser::handleKey(CallViewKeys::Request request, QKeyEvent *event)
{
    using R = CallViewKeys::Request;
    switch (request) {
    case R::NextCall:
        selectNextCall();
        return;
    case R::PreviousCall:
        selectPreviousCall();
        return;
    case R::PreviousRecording:
        stepRecording(-1);
        return;
    case R::NextRecording:
        stepRecording(1);
        return;
    case R::ToggleMarked:
        updateRecButtons(int(RecordingFlags::Flag::Marked));
        return;
    case R::ToggleAudited:
        updateRecButtons(int(RecordingFlags::Flag::Audited));
        return;
    case R::ToggleUnsafe:
        updateRecButtons(int(RecordingFlags::Flag::Unsafe));
        return;
    case R::ToggleKeyInfo:
        setShowKeyInfo(!m_showKeyInfo);
        return;
    case R::RecordingTableKey:
        if (RecordingTableView *table = recordingTable())
            table->performKeyPress(event);
        else
            beep();
        return;
    case R::QuickKey:
        if (RecordingTableView *table = recordingTable()) {
            table->performQuickKey(event);
            // After the table has handled the quick key, the preview's species text is refreshed
            // 200 ms later from the shown recording.
            QTimer::singleShot(200, this, &EVFileBrowser::showSelectionSpecies);
        } else {
            beep();
        }
        return;
    case R::PlayExpanded:
        startPlayer();
        return;
    case R::ShowHeterodyne:
        showHeterodynePopover();
        return;
    case R::Other:
        // Ignoring the event lets it travel on to the parent widgets.
        event->ignore();
        return;
    }
}

// Moves the table's current row by delta and selects it. It beeps on an empty table or when the
// move would leave the table. With no current index the row is -1, so a step of 1 selects row 0
// and a step of -1 gives -2 and beeps.
void EVFileBrowser::stepRecording(int delta)
{
    RecordingTableView *table = recordingTable();
    if (!table || !table->model() || !table->selectionModel()) {
        beep();
        return;
    }
    const int rows = table->model()->rowCount();
    const int row = table->selectionModel()->currentIndex().row() + delta;
    if (rows == 0 || row < 0 || row >= rows) {
        beep();
        return;
    }
    const QModelIndex target = table->model()->index(row, 0);
    table->selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(target);
}

// Shows the shown recording's cached species text in the preview, or clears it when no recording
// is shown.
void EVFileBrowser::showSelectionSpecies()
{
    Recording *recording = shownRecording();
    m_preview->setResultText(recording ? recording->speciesCache() : QString());
}

// A Control-activated row is refused with a beep. Only the first selected recording is given the
// taxon, and add decides whether the taxon joins or replaces its species. The assigner beeps on
// any refused recording or on an outcome other than Assigned, but the species text is refreshed
// either way.
void EVFileBrowser::setSpecies(const QModelIndex &row, bool add, bool command)
{
    if (command) {
        beep();
        return;
    }
    if (!document() || !m_taxa || !row.isValid())
        return;
    Taxon *taxon = m_taxa->taxon(m_taxonSort->mapToSource(row));
    Recording *recording = BrowserRecordings::first(*document()->selection());
    if (!taxon || !recording)
        return;
    SpeciesKeyAssigner assigner(*document()->managedObjectContext());
    const QuickKeyResult result = assigner.assignTaxon(taxon->abbrev(), add, {recording});
    if (result.refusedRecordings > 0 || result.outcome != QuickKeyOutcome::Assigned)
        beep();
    showSelectionSpecies();
    // Focus goes back to the call view so that the next keys reach it rather than the outline.
    m_callView->setFocus();
}

// An action of 0 reloads all three flag buttons from the store for the selection; actions 1 to 3
// toggle that flag; anything else is ignored. With no selection or no context all three buttons
// are cleared to None.
void EVFileBrowser::updateRecButtons(int action)
{
    using RecordingFlags::Flag;
    if (!document() || action < 0 || action > 3)
        return;
    const QList<ObjectId> selected = document()->selection()->selectedRecordings();
    ObjectContext *context = document()->managedObjectContext();
    if (selected.isEmpty() || !context) {
        for (Flag flag : {Flag::Marked, Flag::Audited, Flag::Unsafe})
            m_callView->setFlagState(flag, RecordingFlags::State::None);
        return;
    }
    if (action == 0) {
        for (Flag flag : {Flag::Marked, Flag::Audited, Flag::Unsafe}) {
            const auto state = RecordingFlags::state(*context, selected, flag);
            // A flag whose state cannot be worked out for the selection is shown as None.
            m_callView->setFlagState(flag, state ? *state : RecordingFlags::State::None);
        }
        return;
    }
    // The state after a toggle is the toggle's own answer: counting again would read the
    // store, which does not hold the unsaved change yet.
    const Flag flag = Flag(action);
    const auto toggled =
        RecordingFlags::toggle(*context, selected, flag, m_callView->flagState(flag));
    if (toggled)
        m_callView->setFlagState(flag, *toggled);
}

// The help text is built only when it is first shown and still empty; later toggles reuse the text
// already built.
void EVFileBrowser::setShowKeyInfo(bool on)
{
    m_showKeyInfo = on;
    if (on && m_callView->keyInfoText().isEmpty())
        refreshKeyInfo();
    m_callView->setKeyInfo(on, m_callView->keyInfoText());
}

// Rebuilds the text every time, using an empty key map when there are no preferences or no stored
// quick keys.
void EVFileBrowser::refreshKeyInfo()
{
    QuickKeyMap keys;
    if (m_services.preferences)
        keys = m_services.preferences->quickKeys().value_or(QuickKeyMap());
    m_callView->setKeyInfo(m_showKeyInfo, KeyInfoText::build(keys));
}

// The base class handles the event first. Each activation schedules a rebuild of the key info text
// 500 ms later.
void EVFileBrowser::changeEvent(QEvent *event)
{
    ChildWindowController::changeEvent(event);
    // Quick keys changed elsewhere show once the window is active again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(500, this, &EVFileBrowser::refreshKeyInfo);
}

} // namespace tessivar
