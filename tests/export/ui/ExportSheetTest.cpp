/*
 * Drives the tabular export sheet through its public methods and widgets. The fixture builds a
 * sheet over the fixture document, with scripted UI, English-locale preferences and an options
 * callback read when the export runs. Field names are turned into tokens by name lookup in the
 * sheet's field lists. Tokens enter the output field by typing, by dropping, or by setting objects
 * directly. Plain strings may sit among tokens but are never export columns. The tests cover
 * presets, token menus, clipboard and file export, and the save accessory's start values. Exports
 * finish asynchronously, so tests wait for the exportFinished signal count to reach each expected
 * value.
 */
#include "../ExportFixture.h"

#include "export/ExportRun.h"
#include "export/ui/DocumentPrinting.h"
#include "export/ui/EVCSVSaveController.h"
#include "export/ui/EVExportTabular.h"
#include "export/ui/EVPrintTextView.h"
#include "export/ui/TokenField.h"
#include "mainwindow/document/DocumentSelection.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QCompleter>
#include <QDropEvent>
#include <QMimeData>
#include <QWindow>

namespace tessivar::test {
namespace {

class ExportSheet : public ExportFixture {
protected:
    // Builds the settings and preferences before the sheet because the sheet's services point at
    // them. The options lambda captures this, so each export reads the fixture's options when it
    // starts.
    void SetUp() override
    {
        ExportFixture::SetUp();
        m_settings = m_home.settings();
        m_preferences = std::make_unique<Preferences>(m_settings.get(), m_home.documentsFolder(),
                                                      QLocale(QLocale::English));
        EVExportTabular::Services services;
        services.ui = &m_ui;
        services.preferences = m_preferences.get();
        services.options = [this] { return options(); };
        m_sheet = std::make_unique<EVExportTabular>(m_document.get(), services);
    }
    // Releases the sheet before the base teardown, reversing the order SetUp built things in.
    void TearDown() override
    {
        m_sheet.reset();
        ExportFixture::TearDown();
    }

    // Returns the token that the field lists hold for a display name, as compared against output
    // objects.
    QVariant token(const QString &name) const
    {
        return m_sheet->fieldLists().representedObject(name);
    }
    TokenField *output() const { return m_sheet->outputFields(); }

    ScriptedUserInterface m_ui;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<EVExportTabular> m_sheet;
};

TEST_F(ExportSheet, CompletionTakesLocationThenSessionThenRecordingNames)
{
    const ExportFieldLists &lists = m_sheet->fieldLists();
    // Matches are grouped location, session, recording, and kept in list order within each group
    // rather than sorted.
    EXPECT_EQ(lists.completions(QStringLiteral("S")),
              (QStringList{QStringLiteral("Structure"), QStringLiteral("Sample date"),
                           QStringLiteral("Start"), QStringLiteral("Stop"),
                           QStringLiteral("Session type"), QStringLiteral("Session comment"),
                           QStringLiteral("Sample rate"), QStringLiteral("Sunset"),
                           QStringLiteral("Sunrise"), QStringLiteral("Species"),
                           QStringLiteral("Species cache")}));
    EXPECT_TRUE(lists.completions(QStringLiteral("s")).isEmpty());  // case-sensitive
    // The editor offers the same names in the same order.
    QLineEdit *editor = output()->editor();
    // Typing into the real editor refreshes the completer's model, so its string list shows what
    // the user would be offered.
    QTest::keyClicks(editor, QStringLiteral("Lo"));
    auto *model = qobject_cast<QStringListModel *>(output()->completer()->model());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->stringList(),
              (QStringList{QStringLiteral("Location"), QStringLiteral("Longitude"),
                           QStringLiteral("Location comment")}));
}

TEST_F(ExportSheet, TypedTextBecomesTokensOrStaysPlainText)
{
    const ExportFieldLists &lists = m_sheet->fieldLists();
    // Each commit turns the editor text into objects. "Latitude" gives one token; the prefix
    // "Sample" matches two names and gives both; "xyz" matches nothing and stays a plain string.
    // Three commits therefore give four objects.
    output()->editor()->setText(QStringLiteral("Latitude"));
    output()->commitEditing();
    output()->editor()->setText(QStringLiteral("Sample"));
    output()->commitEditing();
    output()->editor()->setText(QStringLiteral("xyz"));
    output()->commitEditing();
    const QVariantList objects = output()->objects();
    ASSERT_EQ(objects.size(), 4);
    EXPECT_EQ(objects[0], token(QStringLiteral("Latitude")));
    EXPECT_EQ(objects[1], token(QStringLiteral("Sample date")));
    EXPECT_EQ(objects[2], token(QStringLiteral("Sample rate")));
    EXPECT_EQ(objects[3], QVariant(QStringLiteral("xyz")));
    // Plain strings have no key path, so four objects give three paths.
    EXPECT_EQ(ExportFieldLists::keyPaths(objects),
              (QStringList{QStringLiteral("myLocation.latitude"),
                           QStringLiteral("Session.sampledate"),
                           QStringLiteral("myDetails.samplerate")}));
    // A drag carries the tokens, not the plain text.
    EXPECT_EQ(ExportFieldLists::unarchiveTokens(ExportFieldLists::archiveTokens(objects)),
              objects.mid(0, 3));
    EXPECT_TRUE(lists.list(ExportFieldLists::Recording)
                    .contains(ExportField{QStringLiteral("Species"),
                                          QStringLiteral("Recording.mySpecies")}));
}

// Drops reach the widget the way a real drag does: through the window, which hands them to
// the widget under the pointer that takes drops.
void dropThroughWindow(QWidget *target, const QPoint &at, const QVariantList &tokens)
{
    // ASSERT_TRUE works in this void helper: on failure it returns before any event is sent.
    QWidget *top = target->window();
    QWindow *window = top->windowHandle();
    ASSERT_TRUE(window);
    // Drag events go to the QWindow, so the point is converted from target coordinates into
    // top-level widget coordinates.
    const QPoint inWindow = target->mapTo(top, at);
    QMimeData mime;
    mime.setData(ExportFieldLists::DragType, ExportFieldLists::archiveTokens(tokens));
    // The text part carries the first token's "key" entry. QVariantList::value gives an empty
    // variant when the list is empty.
    mime.setText(tokens.value(0).toMap().value(QStringLiteral("key")).toString());
    // Enter, move and drop are sent in the order a real drag produces them. Qt routes them to the
    // accepting widget under the point.
    QDragEnterEvent enter(inWindow, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(inWindow, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(inWindow, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

TEST_F(ExportSheet, DroppedFieldsBecomeTokensWhereTheyAreDropped)
{
    m_sheet->show();
    // Drops route through the native window, which exists only once the sheet is shown and
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_sheet.get()));
    // The first field into the empty list, dropped over the typing box: a token, not text.
    const QPoint inBox = output()->editor()->geometry().center();
    // Confirms the point really lies over the typing box, so the drop goes through the editor's
    // path.
    ASSERT_EQ(output()->childAt(inBox), output()->editor());
    dropThroughWindow(output(), inBox, {token(QStringLiteral("City"))});
    EXPECT_TRUE(output()->editor()->text().isEmpty());
    EXPECT_EQ(output()->objects(), QVariantList{token(QStringLiteral("City"))});

    output()->setObjects({token(QStringLiteral("File code")), token(QStringLiteral("City")),
                          token(QStringLiteral("Latitude"))});
    const QRect first = output()->chipRect(0);
    const QRect second = output()->chipRect(1);
    const QRect third = output()->chipRect(2);
    struct Case {
        const char *name;
        QPoint at;
        int index;
    };
    // A drop left of a chip's centre inserts before it, and right of it inserts after. A gap
    // inserts at the index of the next chip. Past the last chip the token is appended, index 3
    // with three chips.
    const std::vector<Case> cases{
        {"left half of the first chip", first.center() - QPoint(first.width() / 4, 0), 0},
        {"right half of the first chip", first.center() + QPoint(first.width() / 4, 0), 1},
        {"gap between two chips", QPoint(second.right() + 2, second.center().y()), 2},
        {"right of the last chip", QPoint(third.right() + 8, third.center().y()), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(output()->dropIndexAt(c.at), c.index);
    }
    // Dropped between the first two chips, the new token is the second export column.
    dropThroughWindow(output(), QPoint(first.right() + 2, first.center().y()),
                      {token(QStringLiteral("Sunset"))});
    const QVariantList objects = output()->objects();
    ASSERT_EQ(objects.size(), 4);
    EXPECT_EQ(objects[1], token(QStringLiteral("Sunset")));
    EXPECT_EQ(ExportFieldLists::keyPaths(objects).value(1), QStringLiteral("myDetails.sunset"));
    EXPECT_TRUE(output()->editor()->text().isEmpty());
}

TEST_F(ExportSheet, PresetEntriesFillEmptyAndKeepTheOutputField)
{
    QComboBox *popup = m_sheet->exportPresets();
    // No fields: alert, back at entry 0, no preset.
    m_sheet->newExportPreset();
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("No fields selected")});
    EXPECT_EQ(m_sheet->presets().count(), 0);

    const QVariantList fields{token(QStringLiteral("File code")),
                              token(QStringLiteral("File name"))};
    output()->setObjects(fields);
    m_sheet->newExportPreset();
    ASSERT_EQ(m_sheet->presets().count(), 1);
    EXPECT_EQ(m_sheet->presets().name(0), QStringLiteral("New Preset"));
    EXPECT_EQ(popup->currentIndex(), 3);
    EXPECT_EQ(popup->itemText(3), QStringLiteral("New Preset"));
    // Stored for the next run.
    EXPECT_EQ(ExportPresets(m_preferences->value(ExportPresets::PreferenceKey)).fields(0),
              fields);
    // With a preset chosen, New does nothing.
    m_sheet->newExportPreset();
    EXPECT_EQ(m_sheet->presets().count(), 1);

    // For each fixed entry: choosing preset 3 fills the field with its tokens, and then choosing
    // the fixed entry empties it again.
    for (int fixed : {0, 1, 2}) {
        m_sheet->presetChoosen(3);
        EXPECT_EQ(output()->objects(), fields);
        m_sheet->presetChoosen(fixed);
        EXPECT_TRUE(output()->objects().isEmpty()) << fixed;
    }
    // Deleting a token through its menu leaves the preset: a later save changes nothing.
    m_sheet->presetChoosen(3);
    // Deleting a token through its menu moves the popup back to entry 0. The save that follows
    // therefore has no chosen preset and leaves preset 0 unchanged.
    m_sheet->menuForToken(output()->identities().constFirst())
        ->findChild<QAction *>(QStringLiteral("Delete"))
        ->trigger();
    EXPECT_EQ(popup->currentIndex(), 0);
    m_sheet->savePresetChanges();
    EXPECT_EQ(m_sheet->presets().fields(0), fields);
    // Saving into a chosen preset, then deleting it.
    m_sheet->presetChoosen(3);
    // Inserting City at the front makes three fields, and saving writes them into the chosen
    // preset.
    output()->insertObjects(0, {token(QStringLiteral("City"))});
    m_sheet->savePresetChanges();
    EXPECT_EQ(m_sheet->presets().fields(0).size(), 3);
    m_sheet->deletePreset();
    EXPECT_EQ(m_sheet->presets().count(), 0);
    EXPECT_TRUE(output()->objects().isEmpty());
    // Once the only preset is deleted, just the three fixed entries remain.
    EXPECT_EQ(popup->count(), 3);
}

TEST_F(ExportSheet, DeleteRemovesOnlyTheTokenWhoseMenuWasOpened)
{
    const QVariant code = token(QStringLiteral("File code"));
    // The same token value appears twice. Only the per-chip identities tell the two File code
    // chips apart.
    output()->setObjects({code, token(QStringLiteral("City")), code});
    const QList<quint64> before = output()->identities();
    QMenu *menu = m_sheet->menuForToken(before[2]);
    // The menu holds a disabled title showing the token's key path, followed by the Delete action.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Session.filecode"));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    menu->actions()[1]->trigger();
    // Only the third chip, whose menu was opened, is removed. The first File code chip stays.
    EXPECT_EQ(output()->identities(), (QList<quint64>{before[0], before[1]}));
    // The remembered token is gone: Delete again does nothing.
    m_sheet->removeToken();
    EXPECT_EQ(output()->identities().size(), 2);
}

TEST_F(ExportSheet, ExportWithoutFieldsAlertsAndStaysOpen)
{
    QSignalSpy finished(m_sheet.get(), &QDialog::finished);
    m_sheet->show();
    // A field holding only plain text counts as having no fields.
    output()->setObjects({QStringLiteral("plain text")});
    m_sheet->startExport(EVExportTabular::ToFile);
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("No fields selected")});
    EXPECT_EQ(m_ui.alertTexts(),
              QStringList{QStringLiteral("Please select fields for export before exporting data.")});
    EXPECT_TRUE(m_ui.saveRequests().isEmpty());
    // The dialog neither finished nor hid, and no save panel was requested.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(m_sheet->isVisible());
}

TEST_F(ExportSheet, ARecordingFieldExportsOneRowPerRecording)
{
    DocumentSelection *selection = m_document->selection();
    selection->setSelectedSessions({m_session->objectId()});
    selection->setRecordingSet(ids(m_recordings));
    QSignalSpy done(m_sheet.get(), &EVExportTabular::exportFinished);

    // Only session-level fields give one row per selected session. City is empty here, so the row
    // ends in ";;". Every row, the header included, ends with the separator and then a newline.
    output()->setObjects({token(QStringLiteral("File code")), token(QStringLiteral("City"))});
    m_sheet->startExport(EVExportTabular::ToClipboard);
    ASSERT_TRUE(waitUntil([&done] { return done.count() == 1; }));
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Session.filecode;myLocation.city;\nEDGE-01;;\n"));

    // Adding a recording field switches to one row per recording: four rows after the header for
    // the four recordings.
    output()->setObjects({token(QStringLiteral("File code")), token(QStringLiteral("File name"))});
    m_sheet->startExport(EVExportTabular::ToClipboard);
    ASSERT_TRUE(waitUntil([&done] { return done.count() == 2; }));
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Session.filecode;Recording.filename;\nEDGE-01;e1.raw;\n"
                             "EDGE-01;e2.raw;\nEDGE-01;e3.raw;\nEDGE-01;e4.raw;\n"));

    // To a file: the save panel with its accessory, the rows written as CSV.
    const QString path = m_home.file(QStringLiteral("export"));
    // The queued path has no extension. The writer saves to export.csv, which is the name opened
    // below.
    m_ui.queueSavePath(path);
    m_sheet->startExport(EVExportTabular::ToFile);
    ASSERT_TRUE(waitUntil([&done] { return done.count() == 3; }));
    ASSERT_EQ(m_ui.saveRequests().size(), 1);
    EXPECT_TRUE(m_ui.saveRequests()[0].accessory);
    QFile written(path + QStringLiteral(".csv"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Five newlines: one header row plus one row for each of the four recordings.
    EXPECT_EQ(written.readAll().count('\n'), 5);
}

// Unsaved edits are what the user sees: the export reads them instead of the file.
TEST_F(ExportSheet, UnsavedChangesAreExported)
{
    m_document->selection()->setSelectedSessions({m_session->objectId()});
    // Renames the session in the context without saving. hasChanges confirms the edit is still
    // pending.
    m_session->setFilecode(QStringLiteral("EDGE-RENAMED"));
    ASSERT_TRUE(context().hasChanges());
    QSignalSpy done(m_sheet.get(), &EVExportTabular::exportFinished);
    output()->setObjects({token(QStringLiteral("File code"))});
    m_sheet->startExport(EVExportTabular::ToClipboard);
    ASSERT_TRUE(waitUntil([&done] { return done.count() == 1; }));
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Session.filecode;\nEDGE-RENAMED;\n"));
}

TEST_F(ExportSheet, UseForCopyAndPrintStoresThePreset)
{
    output()->setObjects({token(QStringLiteral("File name")), QStringLiteral("plain")});
    // Only token key paths are stored for copy and print. The plain string "plain" is dropped.
    m_sheet->useForCopyAndPrint();
    EXPECT_EQ(TablePrinting::presetFields(m_preferences->value(ExportPresets::CPPresetKey)),
              QStringList{QStringLiteral("Recording.filename")});
}

TEST_F(ExportSheet, SaveAccessoryStartsFromThePreferences)
{
    // Stored encoding 10 maps to entry 1, the same mapping encodingEntry gives in the writer test.
    m_preferences->setValue(QStringLiteral("CSVEncoding"), 10);
    m_preferences->setValue(QStringLiteral("CSVColumnSeparator"), 2);
    m_preferences->setValue(QStringLiteral("CSVLineSeparator"), 1);
    m_preferences->setValue(QStringLiteral("CSVDecimalSeparator"), true);
    EVCSVSaveController saver(m_ui, m_preferences.get());
    EXPECT_EQ(saver.fileEncoding()->currentIndex(), 1);
    EXPECT_EQ(saver.columnSeparator()->currentIndex(), 2);
    EXPECT_EQ(saver.lineSeparator()->currentIndex(), 1);
    EXPECT_TRUE(saver.useComma()->isChecked());
    EXPECT_FALSE(saver.useComma()->isEnabled());
    EXPECT_EQ(saver.allowedExtensions(), (QStringList{QStringLiteral("csv"),
                                                      QStringLiteral("txt")}));
    // Choosing the workbook type narrows the allowed extensions to xlsx.
    saver.fileTypeSelector()->setCurrentIndex(EVCSVSaveController::Workbook);
    EXPECT_EQ(saver.allowedExtensions(), QStringList{QStringLiteral("xlsx")});

    // Cancel writes nothing and counts as done; a refused encoding is told, naming the file.
    EXPECT_TRUE(saver.saveToFileFromData({{QStringLiteral("a")}}));
    saver.fileTypeSelector()->setCurrentIndex(EVCSVSaveController::CsvText);
    // Encoding entry 2 cannot represent "Ł", so the save below fails with an alert. No file is
    // left at the path.
    saver.fileEncoding()->setCurrentIndex(2);
    const QString path = m_home.file(QStringLiteral("roman.csv"));
    m_ui.queueSavePath(path);
    EXPECT_FALSE(saver.saveToFileFromData({{QStringLiteral("Łódź")}}));
    ASSERT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Error exporting CSV")});
    EXPECT_TRUE(m_ui.alertTexts()[0].contains(QStringLiteral("roman.csv")));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ExportSheet, PrintViewIsAsWideAsThePrintablePage)
{
    DocumentPrinting *printing = DocumentPrinting::of(*m_document, {m_preferences.get(), {}});
    // A second lookup with empty services returns the same object as the first, so the services
    // given the first time stay in use.
    EXPECT_EQ(DocumentPrinting::of(*m_document, {}), printing);  // one per document
    auto view = printing->makePrintView({{QStringLiteral("h")}, {QStringLiteral("a")}});
    const QSizeF page = TablePrinting::printableSize(printing->pageLayout());
    EXPECT_EQ(view->width(), qRound(page.width()));
    EXPECT_GT(view->height(), 0);
    // Two short rows fit on one page, so the height is positive but below the printable height.
    EXPECT_LT(view->height(), page.height());
    QPageLayout landscape = printing->pageLayout();
    landscape.setOrientation(QPageLayout::Landscape);
    // After a layout change the view takes the new printable width, here the landscape width.
    view->printInfoDidChange(landscape);
    EXPECT_EQ(view->width(), qRound(TablePrinting::printableSize(landscape).width()));
}

} // namespace
} // namespace tessivar::test
