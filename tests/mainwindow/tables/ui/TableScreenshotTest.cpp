// Pictures of the session and recordings tables and of the whole document window over the
// fixture survey: each picture must show the widget (its size, and more than a blank
// fill in every pane). When TESSIVAR_SCREENSHOT_DIR names a folder, the PNGs are written
// there for looking at them.
#include "mainwindow/window/ui/MainWindowTestFixture.h"

#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "mainwindow/tables/ui/SessionTableView.h"

#include "services/Preferences.h"
#include "model/Recording.h"
#include "store/Predicate.h"

#include "mainwindow/DocumentFixture.h"
#include "support/FixtureDocument.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenuBar>
#include <QSet>
#include <QSettings>

namespace tessivar::test {
namespace {

class TableScreenshotTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        m_out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
        DocumentFixture::SetUp();
        auto contents = FixtureDocument::write(docPath(QStringLiteral("Survey.tvr3sql")), m_now);
        ASSERT_TRUE(contents.ok()) << contents.errorMessage().toStdString();
        m_contents = contents.value();
        m_doc = open();
        ASSERT_TRUE(m_doc);
    }

    // Distinct colours in a part of the image; 1 for a blank fill.
    static int colourCount(const QImage &image, const QRect &part)
    {
        QSet<QRgb> colours;
        const QRect area = part.intersected(image.rect());
        for (int y = area.top(); y <= area.bottom() && colours.size() < 64; ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }

    // Grabs the widget and checks the picture shows it: the widget's size, and drawn
    // content (text, lines, icons) rather than one colour in each of `parts` (widget
    // coordinates; the whole widget when none). Writes the PNG when asked to.
    QImage save(QWidget &widget, const QString &name, const QList<QWidget *> &parts = {})
    {
        widget.show();
        QApplication::processEvents();
        const QPixmap pixmap = widget.grab();
        const QImage image = pixmap.toImage();
        EXPECT_EQ(image.size(), widget.size() * pixmap.devicePixelRatio())
            << name.toStdString();
        const qreal scale = pixmap.devicePixelRatio();
        const auto scaled = [scale](const QRect &r) {
            return QRect((QPointF(r.topLeft()) * scale).toPoint(), r.size() * scale);
        };
        if (parts.isEmpty())
            EXPECT_GE(colourCount(image, image.rect()), 3) << name.toStdString();
        for (QWidget *part : parts) {
            const QRect rect(part->mapTo(&widget, QPoint(0, 0)), part->size());
            EXPECT_GE(colourCount(image, scaled(rect)), 3)
                << name.toStdString() << ": " << part->objectName().toStdString();
        }
        if (!m_out.isEmpty()) {
            const QString path = QDir(m_out).filePath(name);
            EXPECT_TRUE(image.save(path)) << path.toStdString();
        }
        return image;
    }

    QString m_out;
    FixtureContents m_contents;
    std::unique_ptr<EVDocument> m_doc;
};

TEST_F(TableScreenshotTest, SessionTable)
{
    SessionTableModel sessions(m_doc->managedObjectContext());
    sessions.setPredicate(Predicate::truePredicate());
    SessionTableView view;
    view.setModel(&sessions);
    view.setDocument(m_doc.get());
    view.resize(360, 520);
    view.selectRow(1);
    view.setFocus();
    save(view, QStringLiteral("session-table-expanded.png"));
    view.setCondensed(true);
    save(view, QStringLiteral("session-table-condensed.png"));

    SessionTableModel none(m_doc->managedObjectContext());
    view.setModel(&none);
    save(view, QStringLiteral("session-table-empty.png"));
}

TEST_F(TableScreenshotTest, RecordingTable)
{
    QSettings settings(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    Preferences preferences(&settings, documentsFolder());
    ASSERT_TRUE(preferences.setUserDefaults().ok());
    preferences.setValue(QStringLiteral("ShowTemperatureColumn"), true);
    preferences.setValue(QStringLiteral("ShowWindSpeedColumn"), true);

    RecordingTableModel recordings(m_doc->managedObjectContext());
    QList<ObjectId> ids;
    for (const FixtureSession &session : m_contents.sessions)
        ids << session.id;
    recordings.setSessions(ids);
    // A few calls of other types and an unsafe identification on the first screen (in
    // memory only).
    const std::pair<int, qint64> types[] = {{1, 2}, {4, 3}, {9, 2}, {13, 3}};
    for (const auto &[row, type] : types)
        if (Recording *r = recordings.recordingAt(row))
            r->setRecordingType(type);
    if (Recording *r = recordings.recordingAt(7))
        r->setUnsafe(true);
    RecordingTableView view;
    view.setModel(&recordings);
    view.setPreferences(&preferences);
    view.resize(1200, 460);
    const int widths[] = {200, 140, 56, 48, 190, 120, 100, 58, 58, 52, 90, 60};
    for (int column = 0; column < RecordingTableModel::ColumnCount; ++column)
        view.horizontalHeader()->resizeSection(column, widths[column]);
    view.selectRow(2);
    view.setFocus();
    save(view, QStringLiteral("recordings-table.png"));

    // Recording types indicated, time bands of recordings less than half an hour apart.
    preferences.setValue(QStringLiteral("IndicateRecordingType"), true);
    preferences.setValue(QStringLiteral("RecordingCombineInterval"), 1800);
    view.setTimeBanding(true);
    view.selectRow(2);
    save(view, QStringLiteral("recordings-table-types-bands.png"));

    RecordingTableModel none(m_doc->managedObjectContext());
    view.setModel(&none);
    save(view, QStringLiteral("recordings-table-empty.png"));
}

TEST_F(TableScreenshotTest, MainWindow)
{
    QSettings settings(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    Preferences preferences(&settings, documentsFolder());
    ASSERT_TRUE(preferences.setUserDefaults().ok());
    ScriptedUserInterface ui;
    NeighbourServices neighbours;
    EVDocumentWindow::Services services;
    services.ui = &ui;
    services.neighbours = &neighbours;
    services.preferences = &preferences;
    EVDocumentWindow window(m_doc.get(), services);
    window.show();
    ASSERT_TRUE(waitUntil([&window] {
        return window.groupSelection()->hasSelection()
               && !window.selectionChain()->hasPendingWork();
    }));

    // All sessions, two of them selected, one of their recordings chosen.
    const SidebarTreeModel *groups = window.groupsController();
    QModelIndex all;
    for (int row = 0; row < groups->rowCount() && !all.isValid(); ++row)
        if (groups->index(row, 0).data(SidebarTreeModel::IdentifierRole).toString()
            == QStringLiteral("allsessions"))
            all = groups->index(row, 0);
    ASSERT_TRUE(all.isValid());
    window.groupSelection()->setCurrentIndex(all, QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(waitUntil([&window] { return !window.selectionChain()->hasPendingWork(); }));
    const QAbstractItemModel *sessions = window.sessionTable()->model();
    ASSERT_GE(sessions->rowCount(), 3);
    window.sessionSelection()->select(
        QItemSelection(sessions->index(0, 0), sessions->index(1, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(waitUntil([&window] { return !window.selectionChain()->hasPendingWork(); }));
    if (window.recordingTable()->model()->rowCount() > 2)
        window.recordingTable()->selectRow(2);
    window.recordingTable()->setFocus();
    window.resize(1200, 720);
    save(window, QStringLiteral("main-window.png"),
         {window.groupView(), window.sessionTable(), window.recordingTable(), window.menuBar()});
}

} // namespace
} // namespace tessivar::test
