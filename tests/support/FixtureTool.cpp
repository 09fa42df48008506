// Writes the fixture survey database to the path given on the command line, for looking at
// the windows by hand and for screenshots.

#include "mainwindow/document/EVDocument.h"
#include "model/ModelSchema.h"
#include "store/Store.h"
#include "support/FixtureDocument.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    // --select ROW: the database opens on ALL SESSIONS with that session row selected.
    const int selectAt = args.indexOf(QStringLiteral("--select"));
    int selectedRow = -1;
    if (selectAt > 0 && selectAt + 1 < args.size())
        selectedRow = args.at(selectAt + 1).toInt();
    const QStringList rest = selectAt > 0 ? args.mid(0, selectAt) + args.mid(selectAt + 2) : args;
    // A stray option ("--help") is no database path.
    if (rest.size() != 2 || rest.at(1).startsWith(QLatin1Char('-'))) {
        err << "usage: tessivar_fixture [--select ROW] <database path>\n";
        return 2;
    }
    const QString path = QFileInfo(rest.at(1)).absoluteFilePath();
    auto written = tessivar::test::FixtureDocument::write(path);
    if (!written) {
        err << written.errorMessage() << '\n';
        return 1;
    }
    if (selectedRow >= 0) {
        auto store = tessivar::ModelSchema::openStore(
            path, tessivar::Store::OpenMode::OpenExisting, {});
        if (!store) {
            err << store.errorMessage() << '\n';
            return 1;
        }
        QVariantMap metadata = (*store)->metadata();
        metadata.insert(tessivar::EVDocument::OutlineSelectionKey,
                        tessivar::IndexPath({0}).archived().value());
        metadata.insert(tessivar::EVDocument::SessionSelectionKey,
                        tessivar::EVDocument::archiveIndexSet({selectedRow}).value());
        if (tessivar::Status s = (*store)->setMetadata(metadata); !s) {
            err << s.errorMessage() << '\n';
            return 1;
        }
    }
    QTextStream(stdout) << "Wrote " << written->sessions.size() << " sessions to " << path
                        << '\n';
    return 0;
}
