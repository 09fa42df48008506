// Reads one location file the way the Locations window's import does and prints the rows
// as JSON, so that location lists can be checked from outside the test suite: "csv" and
// "txt" files as a full list (or a simple list with --simple), "kmz" through its
// "doc.kml", anything else as KML. The country of rows that get the current one is that
// of the locale "en_US". A file that cannot be read prints the error and exits with 1.

#include "locations/LocationImport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

int main(int argc, char **argv)
{
    using namespace tessivar;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    const bool simple = args.removeAll(QStringLiteral("--simple")) > 0;
    if (args.size() != 2) {
        err << "usage: tessivar_locations [--simple] FILE\n";
        return 2;
    }
    const QString path = QFileInfo(args.at(1)).absoluteFilePath();
    const auto read = LocationImport::readFile(
        path, simple ? LocationImport::Format::SimpleList : LocationImport::Format::FullList,
        QLocale(QLocale::English, QLocale::UnitedStates));
    if (!read) {
        err << read.errorMessage() << '\n';
        return 1;
    }
    QJsonArray rows;
    for (const LocationImport::ImportRow &row : read->rows) {
        QJsonObject object;
        for (auto it = row.fields.cbegin(); it != row.fields.cend(); ++it)
            object.insert(it.key(), it.value());
        object.insert(QStringLiteral("import"), row.import);
        rows.append(object);
    }
    out << QJsonDocument(QJsonObject{{QStringLiteral("file"), path},
                                     {QStringLiteral("rows"), rows},
                                     {QStringLiteral("skipped"), read->skipped}})
               .toJson(QJsonDocument::Indented);
    return 0;
}
