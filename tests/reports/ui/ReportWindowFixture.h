#pragma once

// The fixture survey opened as a document, without its main window: tests select sessions
// through the document's selection, as the session list does, and open the report windows
// on it with a scripted user interface, preferences in a temporary home and report folders
// in a temporary directory.

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "reports/ui/EVReporterWebView.h"
#include "reports/ui/ReportServices.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "support/FixtureSurveyTest.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

class ReportWindowFixture : public FixtureSurveyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openFixtureSurvey(m_services, m_ui));
        m_services.columnSeparator = [] { return QStringLiteral(";"); };
        m_services.temporaryRoot = m_temp.path();
        m_services.openFolder = [this](const QString &path) { m_opened.append(path); };
    }
    void TearDown() override { m_document.reset(); }

    QList<ObjectId> sessions(const QStringList &filecodes) const
    {
        QList<ObjectId> ids;
        for (const QString &code : filecodes)
            if (const FixtureSession *s = m_contents.sessionWithFilecode(code))
                ids.append(s->id);
        return ids;
    }
    void select(const QStringList &filecodes)
    {
        m_document->selection()->setSelectedSessions(sessions(filecodes));
    }

    // Runs a program with `input` on its standard input; its standard output.
    static QByteArray run(const QString &program, const QStringList &arguments,
                          const QByteArray &input = {})
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }

    // Saves a picture of the widget into TESSIVAR_SCREENSHOT_DIR when it names a folder;
    // the picture must show more than a blank fill.
    static void screenshot(QWidget &widget, const QString &name)
    {
        const QImage image = widget.grab().toImage();
        int colours = 0;
        QSet<QRgb> seen;
        for (int y = 0; y < image.height() && colours < 8; y += 7)
            for (int x = 0; x < image.width() && colours < 8; x += 7)
                if (!seen.contains(image.pixel(x, y))) {
                    seen.insert(image.pixel(x, y));
                    ++colours;
                }
        EXPECT_GE(colours, 3) << name.toStdString();
        const QString folder = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            EXPECT_TRUE(image.save(QDir(folder).filePath(name))) << name.toStdString();
    }

    QTemporaryDir m_temp;
    ScriptedUserInterface m_ui;
    ReportServices m_services;
    QStringList m_opened;
};

} // namespace tessivar::test
