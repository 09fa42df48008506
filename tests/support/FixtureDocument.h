#pragma once

#include "base/Result.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessivar {
class EVDocument;
}

namespace tessivar::test {

// What the fixture put into one session, for tests that check what a list shows.
struct FixtureSession {
    ObjectId id;
    QString filecode;
    std::optional<int> flag;
    QString projectID;     // empty: no project
    QString locationName;  // empty: no location
    bool lastImport = false;
    QDateTime changedate;
    QList<ObjectId> recordings;
};

struct FixtureContents {
    QList<FixtureSession> sessions;
    QList<ObjectId> locations;
    // Identifiers of the two project groups, in sidebar order.
    QStringList projectIdentifiers;

    QSet<ObjectId> sessionsWhere(const std::function<bool(const FixtureSession &)> &keep) const;
    QSet<ObjectId> allSessions() const;
    const FixtureSession *sessionWithFilecode(const QString &filecode) const;
};

// Writes a small, complete survey database: the seeded group tree and taxa of a new
// document, three locations (two with their location group under a country folder), two
// projects, eight sessions with flags, session types and recording modes, and recordings
// with identified species of several genera, recording types, marks and weather values.
// Replaces a file at `path`. Used by window tests and by the screenshot tool; GUI thread.
// The fixture survey written and opened as a document.
struct OpenFixture {
    FixtureContents contents;
    std::unique_ptr<EVDocument> document;
};

class FixtureDocument {
public:
    // `now` dates the sessions (two of them count as just imported); invalid: the clock.
    static Result<FixtureContents> write(const QString &path, QDateTime now = {});
    // Writes the survey to `path` and opens it with `documentsFolder` as its documents folder.
    static Result<OpenFixture> writeAndOpen(const QString &path, const QString &documentsFolder);
};

} // namespace tessivar::test
