#include "app/ui/EVPreferenceController.h"

#include "app/PreferenceForm.h"
#include "mainwindow/tables/SpeciesKeyAssigner.h"
#include "services/Preferences.h"
#include "ui/BackupTableCell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

// The seven panes of the preferences window: every preference the user sets has a control
// here; the plain ones are bound by the binder, the others by the controller.

namespace tessivar {

namespace {

QGroupBox *group(const QString &title, QWidget *parent, QFormLayout **form)
{
    auto *box = new QGroupBox(title, parent);
    *form = new QFormLayout(box);
    (*form)->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    return box;
}

QWidget *paneWith(std::initializer_list<QWidget *> groups)
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    for (QWidget *g : groups) {
        g->setParent(pane);
        layout->addWidget(g);
    }
    layout->addStretch(1);
    pane->setMinimumWidth(560);
    return pane;
}

QLabel *pathLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setMinimumWidth(320);
    return label;
}

} // namespace

QWidget *EVPreferenceController::buildGeneralPane()
{
    QFormLayout *folders = nullptr;
    QGroupBox *folderBox = group(tr("Folders and species list"), nullptr, &folders);
    m_recordingPath = pathLabel(folderBox);
    auto *chooseFolder = new QPushButton(tr("Choose…"), folderBox);
    chooseFolder->setObjectName(QStringLiteral("chooseFilePath"));
    connect(chooseFolder, &QPushButton::clicked, this, &EVPreferenceController::chooseFilePath);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_recordingPath, 1);
    folderRow->addWidget(chooseFolder);
    folders->addRow(tr("Recordings folder:"), folderRow);
    m_speciesFile = pathLabel(folderBox);
    auto *chooseList = new QPushButton(tr("Choose…"), folderBox);
    chooseList->setObjectName(QStringLiteral("chooseSpeciesFile"));
    auto *clearList = new QPushButton(tr("Built-in"), folderBox);
    clearList->setObjectName(QStringLiteral("clearSpeciesFilePath"));
    connect(chooseList, &QPushButton::clicked, this, &EVPreferenceController::chooseSpeciesFile);
    connect(clearList, &QPushButton::clicked, this,
            &EVPreferenceController::clearSpeciesFilePath);
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(m_speciesFile, 1);
    listRow->addWidget(chooseList);
    listRow->addWidget(clearList);
    folders->addRow(tr("Species list for new databases:"), listRow);

    QFormLayout *flags = nullptr;
    QGroupBox *flagBox = group(tr("Flag names"), nullptr, &flags);
    auto *flagGrid = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        auto *field = new QLineEdit(flagBox);
        field->setObjectName(QStringLiteral("label%1").arg(i));
        field->setMinimumWidth(110);
        connect(field, &QLineEdit::textEdited, this, [this] { m_labelsEdited = true; });
        connect(field, &QLineEdit::editingFinished, this, [this] {
            if (m_labelsEdited)
                updateLabelDefaults();
        });
        m_labels.append(field);
        flagGrid->addWidget(field, i / 4, i % 4);
    }
    flags->addRow(flagGrid);

    QFormLayout *lists = nullptr;
    QGroupBox *listBox = group(tr("Lists"), nullptr, &lists);
    m_locationSort = new QComboBox(listBox);
    m_locationSort->setObjectName(QStringLiteral("locationSort"));
    m_locationSort->addItems({tr("Name, then city"), tr("City, then name")});
    connect(m_locationSort, &QComboBox::activated, this, &EVPreferenceController::updateLocSort);
    lists->addRow(tr("Sort locations by:"), m_locationSort);
    lists->addRow(m_binder.check(QStringLiteral("RestrictLocations"),
                                 tr("Offer only the locations of the chosen project"), listBox));
    lists->addRow(m_binder.check(QStringLiteral("AutomaticallyShowSubprojects"),
                                 tr("Expanding a project shows its sub-groups"), listBox));
    lists->addRow(m_binder.check(QStringLiteral("ProjectsShowChildsOnly"),
                                 tr("A selected project shows only its own sessions"),
                                 listBox));
    lists->addRow(m_binder.check(QStringLiteral("BringFileBrowserToFront"),
                                 tr("Bring the call browser to the front on activation"),
                                 listBox));

    QFormLayout *documents = nullptr;
    QGroupBox *documentBox = group(tr("Databases and files"), nullptr, &documents);
    documents->addRow(m_binder.check(QStringLiteral("AutosaveInPlace"),
                                     tr("Save databases automatically"), documentBox));
    documents->addRow(m_binder.check(QStringLiteral("UseVersions"),
                                     tr("Keep versions of databases"), documentBox));
    documents->addRow(m_binder.check(QStringLiteral("DaylightSavingAdjustment"),
                                     tr("Adjust file times for daylight saving time"),
                                     documentBox));
    documents->addRow(tr("Time expansion of slowed-down WAV files:"),
                      m_binder.integer(QStringLiteral("DelayFactor"), 1, 100, documentBox,
                                       tr(" ×")));
    return paneWith({folderBox, flagBox, listBox, documentBox});
}

QWidget *EVPreferenceController::buildAdvancedPane()
{
    QFormLayout *finder = nullptr;
    QGroupBox *finderBox = group(tr("Call finder"), nullptr, &finder);
    m_threshold = new QComboBox(finderBox);
    m_threshold->setObjectName(QStringLiteral("friendlyThreshold"));
    m_threshold->addItems(PreferenceForm::thresholdTitles());
    connect(m_threshold, &QComboBox::activated, this,
            &EVPreferenceController::toggleFriendlyThreshold);
    finder->addRow(tr("Trigger level:"), m_threshold);
    finder->addRow(m_binder.check(QStringLiteral("UseSessionThresholdForAnalysis"),
                                  tr("Use the session's recorder threshold"), finderBox));
    struct Number {
        const char *key;
        const char *label;
        double maximum;
        int decimals;
    };
    const Number numbers[] = {
        {"formse", QT_TR_NOOP("Form error:"), 10, 3},
        {"hystThres", QT_TR_NOOP("Hysteresis threshold:"), 1000, 1},
        {"ampThres", QT_TR_NOOP("Amplitude threshold:"), 10, 3},
        {"mincalldist", QT_TR_NOOP("Minimum distance between calls (ms):"), 1000, 1},
        {"mincallint", QT_TR_NOOP("Minimum call interval (ms):"), 1000, 2},
        {"mincalllength", QT_TR_NOOP("Minimum call length (ms):"), 1000, 2},
        {"samplehi", QT_TR_NOOP("Upper sample bound:"), 10000, 1},
        {"smooth", QT_TR_NOOP("Smoothing:"), 100, 2},
        {"srahead", QT_TR_NOOP("Search ahead:"), 1000, 1},
        {"srwindowsize", QT_TR_NOOP("Search window size:"), 10000, 1},
        {"zcmse", QT_TR_NOOP("Zero-crossing error:"), 10, 3},
        {"zcwindowsize", QT_TR_NOOP("Zero-crossing window size:"), 10000, 1},
        {"AdaptiveIntervalFactor", QT_TR_NOOP("Adaptive interval factor:"), 100, 2},
    };
    auto *grid = new QFormLayout;
    for (const Number &n : numbers)
        grid->addRow(tr(n.label), m_binder.number(QString::fromLatin1(n.key), 0.0, n.maximum,
                                                 n.decimals, finderBox));
    finder->addRow(grid);
    finder->addRow(m_binder.check(QStringLiteral("useHyst"), tr("Use hysteresis"), finderBox));
    finder->addRow(m_binder.check(QStringLiteral("AdaptiveInterval"),
                                  tr("Adaptive interval"), finderBox));

    QFormLayout *runs = nullptr;
    QGroupBox *runBox = group(tr("Analysis runs"), nullptr, &runs);
    // Batch sizes as the analysis runs read them.
    runs->addRow(tr("Cleaning:"),
                 m_binder.choice(QStringLiteral("ConcurrencySettingCleaning"),
                                 {tr("10 recordings per batch"), tr("25 recordings per batch"),
                                  tr("40 recordings per batch")},
                                 runBox));
    runs->addRow(tr("Call finding:"),
                 m_binder.choice(QStringLiteral("ConcurrencySettingFinding"),
                                 {tr("3 recordings per batch"), tr("5 recordings per batch"),
                                  tr("10 recordings per batch"), tr("1 recording per batch")},
                                 runBox));
    runs->addRow(tr("Result import:"),
                 m_binder.choice(QStringLiteral("ConcurrencySettingResults"),
                                 {tr("Standard batches"), tr("Larger batches"),
                                  tr("Largest batches"), tr("Small batches")},
                                 runBox));
    runs->addRow(tr("Stereo channel analysed:"),
                 m_binder.choice(QStringLiteral("ActiveStereoChannel"),
                                 {tr("First (left)"), tr("Second (right)")}, runBox));
    runs->addRow(m_binder.check(QStringLiteral("CleanCallsBeforeCallFinder"),
                                tr("Clear results before finding calls"), runBox));
    runs->addRow(m_binder.check(QStringLiteral("AutoImportResults"),
                                tr("Identify and import results after finding calls"),
                                runBox));
    runs->addRow(m_binder.check(QStringLiteral("ImportConcurrently"),
                                tr("Import results concurrently"), runBox));
    runs->addRow(m_binder.check(QStringLiteral("ConcurrencySettingNAS"),
                                tr("Recordings lie on network storage"), runBox));
    runs->addRow(m_binder.check(QStringLiteral("CallFinderBlocking"),
                                tr("Find calls in the foreground"), runBox));
    runs->addRow(m_binder.check(QStringLiteral("AlwaysCoreAudio"),
                                tr("Decode raw files through the audio reader"), runBox));

    QFormLayout *identification = nullptr;
    QGroupBox *identificationBox = group(tr("Species identification"), nullptr,
                                         &identification);
    m_identificationProgram = new QLineEdit(identificationBox);
    m_identificationProgram->setObjectName(QStringLiteral("identificationProgram"));
    m_identificationProgram->setPlaceholderText(tr("No program chosen"));
    m_identificationProgram->setMinimumWidth(320);
    connect(m_identificationProgram, &QLineEdit::editingFinished, this, [this] {
        if (m_identificationProgram->isModified()) {
            m_identificationProgram->setModified(false);
            setIdentificationProgram(m_identificationProgram->text());
        }
    });
    auto *chooseProgram = new QPushButton(tr("Choose…"), identificationBox);
    chooseProgram->setObjectName(QStringLiteral("chooseIdentificationProgram"));
    connect(chooseProgram, &QPushButton::clicked, this,
            &EVPreferenceController::chooseIdentificationProgram);
    auto *programRow = new QHBoxLayout;
    programRow->addWidget(m_identificationProgram, 1);
    programRow->addWidget(chooseProgram);
    identification->addRow(tr("Identification program:"), programRow);

    QFormLayout *repair = nullptr;
    QGroupBox *repairBox = group(tr("Folder repair"), nullptr, &repair);
    repair->addRow(tr("Search in:"),
                   m_binder.choice(QStringLiteral("SearchScope"),
                                   {tr("Home folder and local disks"), tr("Network shares"),
                                    tr("Both")},
                                   repairBox));
    repair->addRow(tr("Search for:"),
                   m_binder.choice(QStringLiteral("SearchParameter"),
                                   {tr("The session folder's name"),
                                    tr("A recording's name")},
                                   repairBox));
    repair->addRow(m_binder.check(QStringLiteral("SearchAutoFix"),
                                  tr("Take a single hit without asking"), repairBox));

    auto *columns = new QWidget;
    auto *row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(finderBox);
    auto *right = new QVBoxLayout;
    right->addWidget(runBox);
    right->addWidget(identificationBox);
    right->addWidget(repairBox);
    right->addStretch(1);
    row->addLayout(right);
    return paneWith({columns});
}

QWidget *EVPreferenceController::buildKeyboardPane()
{
    QFormLayout *keys = nullptr;
    QGroupBox *keyBox = group(tr("Quick keys for species"), nullptr, &keys);
    auto *grid = new QGridLayout;
    for (int column = 0; column < PreferenceForm::QuickKeyColumns; ++column) {
        for (int row = 0; row < PreferenceForm::QuickKeyRows; ++row) {
            const QString key = PreferenceForm::quickKeyForCell(row, column);
            auto *label = new QLabel(SpeciesKeyAssigner::keyLabel(key), keyBox);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto *cell = new QComboBox(keyBox);
            cell->setObjectName(QStringLiteral("key") + key);
            cell->setMinimumWidth(130);
            label->setBuddy(cell);
            connect(cell, &QComboBox::activated, this,
                    [this, row, column] { selectKeyBinding(row, column); });
            grid->addWidget(label, row, column * 2);
            grid->addWidget(cell, row, column * 2 + 1);
        }
    }
    // Cells in index order: cell i at row i % 5, column i / 5.
    for (int i = 0; i < PreferenceForm::QuickKeyRows * PreferenceForm::QuickKeyColumns; ++i)
        m_keyCells.append(qobject_cast<QComboBox *>(
            grid->itemAtPosition(i % PreferenceForm::QuickKeyRows,
                                 (i / PreferenceForm::QuickKeyRows) * 2 + 1)
                ->widget()));
    keys->addRow(grid);

    QFormLayout *space = nullptr;
    QGroupBox *spaceBox = group(tr("Space key in the recordings table"), nullptr, &space);
    space->addRow(tr("Space key:"),
                  m_binder.choice(QStringLiteral("IntervalControlRecordings"),
                                  {tr("Steps by the row step"),
                                   tr("Steps to the next recording to check"),
                                   tr("Does nothing")},
                                  spaceBox));
    space->addRow(tr("Row step:"),
                  m_binder.integer(QStringLiteral("IntervalForControlRecordings"), 1, 10000,
                                   spaceBox));
    return paneWith({keyBox, spaceBox});
}

QWidget *EVPreferenceController::buildExportPane()
{
    QFormLayout *csv = nullptr;
    QGroupBox *csvBox = group(tr("CSV files"), nullptr, &csv);
    csv->addRow(tr("Column separator:"),
                m_binder.choice(QStringLiteral("CSVColumnSeparator"),
                                {tr("Comma"), tr("Semicolon"), tr("Tab")}, csvBox));
    csv->addRow(tr("Line separator:"),
                m_binder.choice(QStringLiteral("CSVLineSeparator"),
                                {tr("Line feed (LF)"), tr("Carriage return and line feed (CRLF)")},
                                csvBox));
    m_encodings = new QComboBox(csvBox);
    m_encodings->setObjectName(QStringLiteral("stringEncodings"));
    m_encodings->addItems(PreferenceForm::encodingTitles());
    connect(m_encodings, &QComboBox::activated, this, &EVPreferenceController::chooseEncoding);
    csv->addRow(tr("Text encoding:"), m_encodings);
    csv->addRow(m_binder.check(QStringLiteral("CSVDecimalSeparator"),
                               tr("Write decimal commas"), csvBox));
    csv->addRow(m_binder.check(QStringLiteral("ExportSpeciesInLines"),
                               tr("One line per species in tabular exports"), csvBox));

    QFormLayout *images = nullptr;
    QGroupBox *imageBox = group(tr("Images"), nullptr, &images);
    images->addRow(tr("Default format:"),
                   m_binder.choice(QStringLiteral("DefaultFormatForImageExport"),
                                   {QStringLiteral("JPEG"), QStringLiteral("PNG"),
                                    QStringLiteral("PDF"), QStringLiteral("TIFF")},
                                   imageBox));
    images->addRow(tr("Width:"), m_binder.integer(QStringLiteral("DefaultWidthForImages"), 16,
                                                  20000, imageBox, tr(" px")));
    images->addRow(tr("Height:"), m_binder.integer(QStringLiteral("DefaultHeightForImages"), 16,
                                                   20000, imageBox, tr(" px")));
    images->addRow(m_binder.check(QStringLiteral("ExportImagesWithUserSize"),
                                  tr("Export images at this size"), imageBox));
    images->addRow(m_binder.check(QStringLiteral("ExportGraphsAsVector"),
                                  tr("Export graphs as vector data"), imageBox));
    return paneWith({csvBox, imageBox});
}

QWidget *EVPreferenceController::buildDisplayPane()
{
    QFormLayout *table = nullptr;
    QGroupBox *tableBox = group(tr("Recordings table"), nullptr, &table);
    table->addRow(tr("Alternate row colour:"),
                  m_binder.colour(QStringLiteral("AlternateTableColor"), tableBox));
    table->addRow(tr("New colour after a gap of:"),
                  m_binder.integer(QStringLiteral("RecordingCombineInterval"), 0, 86400,
                                   tableBox, tr(" s")));
    table->addRow(m_binder.check(QStringLiteral("ShowTemperatureColumn"),
                                 tr("Show the temperature column"), tableBox));
    table->addRow(m_binder.check(QStringLiteral("ShowWindSpeedColumn"),
                                 tr("Show the wind speed column"), tableBox));
    table->addRow(m_binder.check(QStringLiteral("IndicateRecordingState"),
                                 tr("Mark the recording state"), tableBox));
    table->addRow(m_binder.check(QStringLiteral("IndicateRecordingType"),
                                 tr("Tint rows by recording type"), tableBox));

    QFormLayout *graphs = nullptr;
    QGroupBox *graphBox = group(tr("Call browser and graphs"), nullptr, &graphs);
    graphs->addRow(tr("Sonagram preview:"),
                   m_binder.integer(QStringLiteral("SonaPreviewLength"), 1, 60, graphBox,
                                    tr(" s")));
    graphs->addRow(m_binder.check(QStringLiteral("CallBrowserHelpLines"),
                                  tr("Draw frequency help lines"), graphBox));
    graphs->addRow(tr("Frequency plot up to:"),
                   m_binder.integer(QStringLiteral("FrequencyPlotMaxFreq"), 10, 250, graphBox,
                                    tr(" kHz")));
    graphs->addRow(tr("Blur of the yearly activity:"),
                   m_binder.number(QStringLiteral("blurRadius"), 0.0, 20.0, 1, graphBox));
    graphs->addRow(tr("Colour of all activity:"),
                   m_binder.colour(QStringLiteral("EnvironCorrColorAll"), graphBox));
    return paneWith({tableBox, graphBox});
}

QWidget *EVPreferenceController::buildTemplatePane()
{
    QFormLayout *report = nullptr;
    QGroupBox *reportBox = group(tr("Activity report"), nullptr, &report);
    report->addRow(tr("Rows show:"),
                   m_binder.choice(QStringLiteral("ReportSpecies"),
                                   {tr("Abbreviation"), tr("Scientific name"), tr("Name"),
                                    tr("Genus"), tr("Group")},
                                   reportBox));
    report->addRow(tr("Time classes of:"),
                   m_binder.integer(QStringLiteral("ActivityReportTimeBase"), 1, 1440,
                                    reportBox, tr(" min")));
    report->addRow(m_binder.check(QStringLiteral("TransposeReport"),
                                  tr("Transpose rows and columns of CSV reports"), reportBox));
    return paneWith({reportBox});
}

QWidget *EVPreferenceController::buildBackupPane()
{
    QFormLayout *schedule = nullptr;
    QGroupBox *scheduleBox = group(tr("Automatic backups"), nullptr, &schedule);
    schedule->addRow(tr("Copy a database when opened after:"),
                     m_binder.integer(QStringLiteral("BackupInterval"), 0, 365, scheduleBox,
                                      tr(" days")));
    schedule->addRow(tr("Move copies to the trash after:"),
                     m_binder.integer(QStringLiteral("BackupDeleteInterval"), 1, 600,
                                      scheduleBox, tr(" months")));

    auto *listBox = new QGroupBox(tr("Backups"));
    auto *layout = new QVBoxLayout(listBox);
    m_backupModel = new QStandardItemModel(this);
    m_backupTable = new QListView(listBox);
    m_backupTable->setObjectName(QStringLiteral("backupTable"));
    m_backupTable->setModel(m_backupModel);
    m_backupTable->setItemDelegate(new BackupTableCell(m_backupTable));
    m_backupTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_backupTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_backupTable->setMinimumHeight(220);
    layout->addWidget(m_backupTable);
    auto *buttons = new QHBoxLayout;
    m_revealBackupButton = new QPushButton(tr("Show in File Manager"), listBox);
    m_revealBackupButton->setObjectName(QStringLiteral("showBackupInFinder"));
    m_restoreButton = new QPushButton(tr("Restore…"), listBox);
    m_restoreButton->setObjectName(QStringLiteral("restoreBackup"));
    buttons->addWidget(m_revealBackupButton);
    buttons->addStretch(1);
    buttons->addWidget(m_restoreButton);
    layout->addLayout(buttons);
    connect(m_revealBackupButton, &QPushButton::clicked, this,
            &EVPreferenceController::showBackupInFinder);
    connect(m_restoreButton, &QPushButton::clicked, this, &EVPreferenceController::restoreBackup);
    connect(m_backupTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &EVPreferenceController::updateBackupButtons);
    updateBackupButtons();
    return paneWith({scheduleBox, listBox});
}

} // namespace tessivar
