/*
 * Runs the tabular export sheet: three source token fields (session, location, recording) append
 * their tokens to the output token field on activation, beside a preset row and the Cancel, Copy
 * and Export buttons. Presets live in m_presets, are mirrored in the pop-up after
 * FixedPresetEntries fixed rows, and are written to the preferences by storePresets after each
 * change. startExport turns the output tokens into key paths, builds an ExportRun request from the
 * document's selection and starts it under a progress dialog. When the run finishes, exportDone
 * saves its rows through EVCSVSaveController or puts its text on the clipboard, closes the sheet
 * and emits exportFinished; m_run being set keeps a second export from starting.
 */
#include "export/ui/EVExportTabular.h"

#include "export/EVData2CSVExport.h"
#include "export/ExportLog.h"
#include "export/ExportRun.h"
#include "export/ui/EVCSVSaveController.h"
#include "export/ExportSelection.h"
#include "export/ui/TokenField.h"
#include "mainwindow/document/EVDocument.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// Told when the output lists no field; `text` says what could not be done without one.
void tellNoFieldsSelected(UserInterfaceService &ui, QObject *window, const QString &text)
{
    Alert alert;
    alert.title = EVExportTabular::tr("No fields selected");
    alert.text = text;
    alert.buttons = {EVExportTabular::tr("Ok")};
    alert.window = window;
    ui.alert(alert);
}

} // namespace

EVExportTabular::EVExportTabular(EVDocument *document, Services services, QWidget *parent)
    : QDialog(parent), m_document(document), m_services(std::move(services))
{
    setObjectName(QStringLiteral("EVExportTabular"));
    setWindowTitle(tr("Export Table"));
    // A failed load is only logged; m_lists keeps its default contents, so the source fields may
    // be empty.
    if (auto lists = ExportFieldLists::load())
        m_lists = std::move(*lists);
    else
        qCWarning(lcExport).noquote() << lists.errorMessage();
    // Without preferences the presets start empty, and storePresets stores nothing.
    if (m_services.preferences)
        m_presets = ExportPresets(m_services.preferences->value(ExportPresets::PreferenceKey));
    buildWindow();
}

EVExportTabular::~EVExportTabular() = default;

QWidget *EVExportTabular::makeTokenField(TokenField *&field, ExportFieldLists::List which,
                                         const QString &title)
{
    auto *box = new QGroupBox(title, this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 6, 6, 6);
    field = new TokenField(&m_lists, false, box);
    QVariantList tokens;
    // Each field of the chosen list becomes one token of the source field.
    for (const ExportField &f : m_lists.list(which))
        tokens << f.toToken();
    field->setObjects(tokens);
    field->setToolTip(tr("Drag fields into the export fields, or double-click them."));
    // An activated token is appended after the last output token, at the index equal to the
    // current count.
    connect(field, &TokenField::tokenActivated, this, [this](const QVariant &token) {
        m_outputFields->insertObjects(int(m_outputFields->objects().size()), {token});
    });
    layout->addWidget(field);
    return box;
}

void EVExportTabular::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    auto *sources = new QHBoxLayout;
    sources->addWidget(makeTokenField(m_sessionFields, ExportFieldLists::Session,
                                      tr("Session fields")), 3);
    auto *right = new QVBoxLayout;
    right->addWidget(makeTokenField(m_locationFields, ExportFieldLists::Location,
                                    tr("Location fields")));
    right->addWidget(makeTokenField(m_recordingFields, ExportFieldLists::Recording,
                                    tr("Recording fields")));
    sources->addLayout(right, 4);
    layout->addLayout(sources);

    auto *outputBox = new QGroupBox(tr("Export fields, in order"), this);
    auto *outputLayout = new QVBoxLayout(outputBox);
    m_outputFields = new TokenField(&m_lists, true, outputBox);
    m_outputFields->setObjectName(QStringLiteral("outputFields"));
    outputLayout->addWidget(m_outputFields);
    connect(m_outputFields, &TokenField::tokenMenuRequested, this,
            [this](quint64 identity, const QPoint &at) { menuForToken(identity)->popup(at); });
    layout->addWidget(outputBox);

    auto *presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(tr("Preset:"), this));
    m_presetPopup = new QComboBox(this);
    m_presetPopup->setObjectName(QStringLiteral("exportPresets"));
    m_presetPopup->setMinimumContentsLength(16);
    presetRow->addWidget(m_presetPopup);
    const auto button = [this, presetRow](const QString &title, auto action) {
        auto *b = new QPushButton(title, this);
        // Auto-default is off so no preset button becomes the button Return presses.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        presetRow->addWidget(b);
        return b;
    };
    button(tr("New"), &EVExportTabular::newExportPreset);
    button(tr("Save"), &EVExportTabular::savePresetChanges);
    button(tr("Delete"), &EVExportTabular::deletePreset);
    presetRow->addStretch();
    button(tr("Use for Copy and Print"), &EVExportTabular::useForCopyAndPrint);
    layout->addLayout(presetRow);
    // The pop-up is filled before connecting activated, and activated reports user choices only,
    // so the initial fill never loads a preset.
    fillPresetPopup();
    connect(m_presetPopup, &QComboBox::activated, this, &EVExportTabular::presetChoosen);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *copy = buttons->addButton(tr("Copy"), QDialogButtonBox::ActionRole);
    QPushButton *save = buttons->addButton(tr("Export…"), QDialogButtonBox::AcceptRole);
    // None of the three becomes the default button, so Return neither starts an export nor closes
    // the sheet.
    for (QPushButton *b : {cancel, copy, save})
        b->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &EVExportTabular::closeSheet);
    connect(copy, &QPushButton::clicked, this, [this] { startExport(ToClipboard); });
    connect(save, &QPushButton::clicked, this, [this] { startExport(ToFile); });
    layout->addWidget(buttons);

    // The name of a new preset, asked for beside the pop-up.
    m_namePopover = new QFrame(this, Qt::Popup);
    m_namePopover->setFrameShape(QFrame::StyledPanel);
    auto *popLayout = new QHBoxLayout(m_namePopover);
    popLayout->addWidget(new QLabel(tr("Name:"), m_namePopover));
    m_nameEditor = new QLineEdit(m_namePopover);
    m_nameEditor->setMinimumWidth(180);
    popLayout->addWidget(m_nameEditor);
    connect(m_nameEditor, &QLineEdit::editingFinished, this, [this] {
        // Renames the selected preset; an empty or blank name leaves the popover open and changes
        // nothing. A preset's pop-up row is its index plus 3, so preset 0 sits in row 3 after
        // "Custom fields", "No fields" and the separator.
        const qsizetype selected = m_presets.selection();
        if (selected < 0 || m_nameEditor->text().trimmed().isEmpty())
            return;
        m_presets.setName(selected, m_nameEditor->text().trimmed());
        storePresets();
        m_presetPopup->setItemText(int(selected) + FixedPresetEntries, m_presets.name(selected));
        m_namePopover->hide();
    });
    resize(760, 520);
}

void EVExportTabular::fillPresetPopup()
{
    // The current row survives the rebuild, clamped to the new count: the first fill turns -1 into
    // 0 ("Custom fields"), and row 5 with one preset left (four rows) becomes row 3.
    const int current = m_presetPopup->currentIndex();
    m_presetPopup->clear();
    m_presetPopup->addItem(tr("Custom fields"));
    m_presetPopup->addItem(tr("No fields"));
    // The separator at row 2 is the third of the FixedPresetEntries rows.
    m_presetPopup->insertSeparator(2);
    for (qsizetype i = 0; i < m_presets.count(); ++i)
        m_presetPopup->addItem(m_presets.name(i));
    m_presetPopup->setCurrentIndex(std::clamp(current, 0, m_presetPopup->count() - 1));
}

void EVExportTabular::storePresets()
{
    if (m_services.preferences)
        m_services.preferences->setValue(ExportPresets::PreferenceKey, m_presets.toVariant());
}

void EVExportTabular::presetChoosen(int entry)
{
    m_presetPopup->setCurrentIndex(entry);
    // Preset rows load that preset's fields and remember it as the selection; "Custom fields" and
    // "No fields" clear the output but keep the remembered selection, which is why save and delete
    // also check the row.
    if (entry >= FixedPresetEntries) {
        m_outputFields->setObjects(m_presets.fields(entry - FixedPresetEntries));
        m_presets.setSelection(entry - FixedPresetEntries);
    } else {
        m_outputFields->setObjects({});
    }
}

void EVExportTabular::newExportPreset()
{
    // Committing first makes text still being typed in the output field count.
    m_outputFields->commitEditing();
    if (m_outputFields->objects().isEmpty()) {
        m_presetPopup->setCurrentIndex(0);
        tellNoFieldsSelected(*m_services.ui, this,
                             tr("Please select fields for export before creating a new "
                                "export preset."));
        return;
    }
    // While a preset row is shown, New does nothing; Save is what updates that preset.
    if (m_presetPopup->currentIndex() >= FixedPresetEntries)
        return;
    const qsizetype added = m_presets.add(ExportPresets::NewPresetName,
                                          m_outputFields->objects());
    storePresets();
    fillPresetPopup();
    // The new preset is appended last, so its row is count + 3 - 1; with two presets after adding,
    // that is row 4.
    m_presetPopup->setCurrentIndex(int(m_presets.count()) + FixedPresetEntries - 1);
    m_presets.setSelection(added);
    m_nameEditor->setText(m_presets.name(added));
    m_nameEditor->selectAll();
    // The popover is placed only while the sheet is visible, 4 pixels right of the pop-up and
    // level with its top, mapped to screen coordinates because a Qt::Popup frame is a top-level
    // window.
    if (isVisible()) {
        const QRect popup = m_presetPopup->geometry();
        m_namePopover->move(mapToGlobal(QPoint(popup.right() + 4, popup.top())));
        m_namePopover->show();
        m_nameEditor->setFocus();
    }
}

void EVExportTabular::savePresetChanges()
{
    // Saving needs a preset row shown and a remembered preset.
    if (m_presetPopup->currentIndex() < FixedPresetEntries || m_presets.selection() < 0)
        return;
    m_outputFields->commitEditing();
    m_presets.setFields(m_presets.selection(), m_outputFields->objects());
    storePresets();
}

void EVExportTabular::deletePreset()
{
    if (m_presetPopup->currentIndex() < FixedPresetEntries || m_presets.selection() < 0)
        return;
    m_presets.remove(m_presets.selection());
    storePresets();
    m_outputFields->setObjects({});
    // Row 0 is set before refilling, so fillPresetPopup keeps "Custom fields" instead of clamping
    // the removed preset's row.
    m_presetPopup->setCurrentIndex(0);
    fillPresetPopup();
}

void EVExportTabular::useForCopyAndPrint()
{
    m_outputFields->commitEditing();
    if (!m_services.preferences)
        return;
    // An output with no key paths removes the stored copy-and-print preset rather than storing an
    // empty one.
    if (ExportFieldLists::keyPaths(m_outputFields->objects()).isEmpty())
        m_services.preferences->remove(ExportPresets::CPPresetKey);
    else
        m_services.preferences->setValue(
            ExportPresets::CPPresetKey,
            ExportPresets::copyAndPrintPreset(m_outputFields->objects()));
}

QMenu *EVExportTabular::menuForToken(quint64 identity)
{
    m_representedObjectToDelete = identity;
    // The previous menu is deleted before a new one is built, so at most one token menu exists.
    delete m_tokenMenu;
    m_tokenMenu = new QMenu(this);
    const qsizetype index = m_outputFields->identities().indexOf(identity);
    // An unknown identity gives index -1, value() then yields an empty QVariant, and the title is
    // empty whenever fromToken yields nothing.
    const auto field = ExportField::fromToken(m_outputFields->objects().value(index));
    QAction *title = m_tokenMenu->addAction(field ? field->value : QString());
    title->setEnabled(false);
    QAction *remove = m_tokenMenu->addAction(tr("Delete"), this, &EVExportTabular::removeToken);
    remove->setObjectName(QStringLiteral("Delete"));
    return m_tokenMenu;
}

void EVExportTabular::removeToken()
{
    // Without a remembered identity nothing is removed; the reset after removal makes a repeated
    // Delete do nothing.
    if (!m_representedObjectToDelete)
        return;
    m_outputFields->removeIdentity(*m_representedObjectToDelete);
    m_representedObjectToDelete.reset();
    // A later save must not change the preset this list came from.
    m_presetPopup->setCurrentIndex(0);
}

void EVExportTabular::closeSheet()
{
    // A running export is asked to cancel before the sheet closes.
    if (m_run)
        m_run->cancel();
    done(QDialog::Rejected);
}

void EVExportTabular::startExport(int target)
{
    // One run at a time; m_document is a QPointer, so once the document is gone the buttons do
    // nothing.
    if (m_run || !m_document)
        return;
    m_outputFields->commitEditing();
    const QStringList fields = ExportFieldLists::keyPaths(m_outputFields->objects());
    // Plain text names no field: an export of nothing but plain text is none.
    if (fields.isEmpty()) {
        tellNoFieldsSelected(*m_services.ui, this,
                             tr("Please select fields for export before exporting data."));
        return;
    }
    if (target != ToFile && target != ToClipboard)
        return;
    ExportRun::Request request;
    request.fields = fields;
    // Whether the fields need recordings decides which records the selection supplies.
    request.withRecordings = EVData2CSVExport::wantsRecordings(fields);
    request.records = ExportSelection::records(*m_document, request.withRecordings);
    // The options are read once here, so later changes do not affect this run.
    request.options = m_services.options ? m_services.options() : ExportOptions();
    // A file save gets rows for the tabular writer; the clipboard gets one text.
    request.output = target == ToFile ? ExportRun::Output::Rows : ExportRun::Output::Text;
    m_run = new ExportRun(m_document->store(), m_document->managedObjectContext(), request, this);
    m_progress = new QProgressDialog(tr("Exporting…"), tr("Cancel"), 0, 100, this);
    m_progress->setWindowModality(Qt::WindowModal);
    // The dialog appears only if the run lasts past 500 ms; with auto-close and auto-reset off,
    // reaching 100 neither hides nor resets it, and exportDone deletes it.
    m_progress->setMinimumDuration(500);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    connect(m_progress, &QProgressDialog::canceled, m_run, &ExportRun::cancel);
    connect(m_run, &ExportRun::progress, m_progress, [progress = m_progress](qsizetype done,
                                                                             qsizetype total) {
        // Percentage done: 37 of 200 gives 18, and a total of 0 gives 0.
        progress->setValue(total > 0 ? int(done * 100 / total) : 0);
    });
    connect(m_run, &ExportRun::finished, this,
            [this, target](bool cancelled) { exportDone(target, cancelled); });
    m_run->start();
}

void EVExportTabular::exportDone(int target, bool cancelled)
{
    ExportRun *run = m_run;
    // Clearing m_run first lets a new export start and keeps closeSheet from cancelling a finished
    // run.
    m_run = nullptr;
    // Gone before the save panel shows: its show timer would bring it back over the panel.
    delete m_progress;
    if (!run)
        return;
    // Deleted later, so run's rows and text can still be read below in this call.
    run->deleteLater();
    if (cancelled) {
        Q_EMIT exportFinished();
        return;
    }
    if (target == ToFile) {
        // The saver lives only for this call and its accessory goes with it; a failed write is
        // reported inside the saver, and the sheet still closes as accepted.
        EVCSVSaveController saver(*m_services.ui, m_services.preferences);
        saver.saveToFileFromData(run->rows(), this);
    } else {
        QGuiApplication::clipboard()->setText(run->text());
    }
    done(QDialog::Accepted);
    Q_EMIT exportFinished();
}

} // namespace tessivar
