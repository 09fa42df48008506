// Quitting closes every open database the way closing its window does: the same questions,
// on the same window, with the same outcome for each answer.
#include "mainwindow/DocumentFixture.h"

#include "mainwindow/document/EVDocumentController.h"
#include "model/Group.h"
#include "services/ScriptedUserInterface.h"
#include "services/TerminationController.h"
#include "store/ObjectContext.h"

#include <QSignalSpy>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// A document window as far as closing is concerned: the object alerts are shown on.
class WindowSide : public QObject, public FakeWindowSide {
};

struct AskedQuestion {
    QString title;
    QString text;
    QStringList buttons;
    int cancelButton;
    bool operator==(const AskedQuestion &) const = default;
};

QList<AskedQuestion> questions(const ScriptedUserInterface &ui)
{
    QList<AskedQuestion> asked;
    for (const Alert &a : ui.alerts())
        asked.append({a.title, a.text, a.buttons, a.cancelButton});
    return asked;
}

Group *firstGroup(EVDocument &document)
{
    auto objects = document.managedObjectContext()->fetch(FetchRequest(Group::EntityName));
    if (!objects.ok() || objects.value().isEmpty())
        return nullptr;
    return dynamic_cast<Group *>(objects.value().constFirst());
}

class DocumentQuitTest : public DocumentFixture {
protected:
    struct Outcome {
        QList<AskedQuestion> asked;
        bool onEditedWindow = false;  // every question was shown on the edited one's window
        std::optional<bool> quits;    // quit only: the reply to the application
        int stillOpen = 0;
    };

    // Two databases, the second with an unsaved rename; both closed by a quit or one
    // after the other as their windows would, answering the save question with `button`.
    Outcome run(bool quit, int button, const QString &prefix)
    {
        ScriptedUserInterface ui;
        TerminationController termination;
        DocumentSettings s = settings();
        s.autosavesInPlace = false;
        EVDocumentController documents(&ui, &termination, [s] { return s; });
        WindowSide clean;
        WindowSide edited;
        ui.queueSavePath(docPath(prefix + QStringLiteral("Clean.tvr3sql")));
        ui.queueSavePath(docPath(prefix + QStringLiteral("Edited.tvr3sql")));
        EVDocument *first = documents.newDocument();
        EVDocument *second = documents.newDocument();
        EXPECT_TRUE(first && second);
        if (!first || !second)
            return {};
        first->setWindowSide(&clean);
        second->setWindowSide(&edited);
        Group *group = firstGroup(*second);
        EXPECT_NE(group, nullptr);
        if (group)
            group->setName(QStringLiteral("Renamed before quitting"));
        EXPECT_TRUE(second->isDocumentEdited());
        ui.clear();
        ui.queueAlertAnswer(button);

        Outcome outcome;
        if (quit) {
            QSignalSpy replies(&termination,
                               &TerminationController::replyToApplicationShouldTerminate);
            EXPECT_EQ(termination.applicationShouldTerminate(), TerminateReply::Later);
            if (replies.size() == 1)
                outcome.quits = replies.first().first().toBool();
        } else {
            documents.closeDocument(first, {}, &clean);
            documents.closeDocument(second, {}, &edited);
        }
        outcome.asked = questions(ui);
        outcome.onEditedWindow = !ui.alerts().isEmpty();
        for (const Alert &a : ui.alerts())
            outcome.onEditedWindow = outcome.onEditedWindow && a.window == &edited;
        outcome.stillOpen = documents.documentCount();
        for (EVDocument *open : documents.documents())
            open->setWindowSide(nullptr);
        return outcome;
    }

    QString storedName(const QString &file)
    {
        auto document = open(file);
        if (!document)
            return {};
        Group *group = firstGroup(*document);
        return group ? group->name() : QString();
    }
};

TEST_F(DocumentQuitTest, QuitAsksWhatClosingEachAsks)
{
    const struct {
        const char *name;
        int button;  // Save, Cancel, Don't Save
        bool quits;
        bool renameKept;
    } cases[] = {
        {"save", 0, true, true},
        {"cancel", 1, false, false},
        {"don't save", 2, true, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString closing = QStringLiteral("Close%1").arg(n);
        const QString quitting = QStringLiteral("Quit%1").arg(n++);
        const Outcome closed = run(false, c.button, closing);
        const Outcome quit = run(true, c.button, quitting);

        // One question, about the edited database only, on its own window.
        ASSERT_EQ(quit.asked.size(), 1);
        EXPECT_TRUE(quit.asked.first().title.contains(quitting + "Edited.tvr3sql"))
            << quit.asked.first().title.toStdString();
        EXPECT_TRUE(quit.onEditedWindow);
        EXPECT_TRUE(closed.onEditedWindow);
        ASSERT_EQ(closed.asked.size(), 1);
        AskedQuestion sameFile = closed.asked.first();
        sameFile.title.replace(closing, quitting);
        EXPECT_EQ(quit.asked.first(), sameFile);

        EXPECT_EQ(quit.quits, c.quits);
        // Cancel keeps the edited database open in both ways; the clean one was closed.
        EXPECT_EQ(quit.stillOpen, c.quits ? 0 : 1);
        EXPECT_EQ(closed.stillOpen, quit.stillOpen);
        const QString renamed = QStringLiteral("Renamed before quitting");
        if (c.quits) {
            EXPECT_EQ(storedName(quitting + "Edited.tvr3sql") == renamed, c.renameKept);
            EXPECT_EQ(storedName(closing + "Edited.tvr3sql") == renamed, c.renameKept);
        }
    }
}

} // namespace
