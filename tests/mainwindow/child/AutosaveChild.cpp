// A document process for the autosave test: opens the database given on the command line
// with autosaving on, edits the comment of its first session, says "edited", then says
// "saved" after each save and runs until it is killed. It never saves by itself.
// Usage: tessivar_autosave_child <database> <autosave delay ms> <comment>

#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Session.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>

using namespace tessivar;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: tessivar_autosave_child <database> <delay ms> <comment>\n");
        return 2;
    }
    DocumentSettings settings;
    settings.autosavesInPlace = true;
    settings.autosaveDelayMs = args.at(2).toInt();
    settings.countryMapper = QVariantMap{{QStringLiteral("Germany"), QStringLiteral("DE")}};
    auto document = EVDocument::open(args.at(1), settings);
    if (!document) {
        std::fprintf(stderr, "%s\n", qPrintable(document.errorMessage()));
        return 1;
    }
    const auto say = [](const char *line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    QObject::connect(document->get(), &EVDocument::didSave, &app, [say] { say("saved"); });
    QTimer::singleShot(0, &app, [&] {
        auto sessions = (*document)->managedObjectContext()->fetch(
            FetchRequest(Session::EntityName));
        if (!sessions || sessions->isEmpty()) {
            std::fprintf(stderr, "no session\n");
            QCoreApplication::exit(1);
            return;
        }
        static_cast<Session *>(sessions->first())->setComment(args.at(3));
        say("edited");
    });
    return app.exec();
}
