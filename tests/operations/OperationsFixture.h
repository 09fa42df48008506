#pragma once

// A new document in a temporary folder with sessions made to order: a session type, a
// folder that exists or is gone, a location, a project, recordings at given times.

#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tessivar::test {

class OperationsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DocumentSettings s;
        s.documentsFolder = m_home.path();
        auto created = EVDocument::createNew(m_home.file(QStringLiteral("Ops.tvr3sql")), s);
        ASSERT_TRUE(created.ok()) << qPrintable(created.errorMessage());
        m_document = std::move(created.value());
    }

    ObjectContext &context() const { return *m_document->managedObjectContext(); }

    // A session named `filecode`; its folder under the temporary home is made unless
    // `folderExists` is false (then the path names nothing).
    Session *addSession(const QString &filecode, std::optional<qint64> type = std::nullopt,
                        bool folderExists = true)
    {
        Session *session = Session::insert(context());
        session->setFilecode(filecode);
        session->setSessionType(type);
        const QString folder = m_home.file(QStringLiteral("rec/") + filecode);
        if (folderExists)
            QDir().mkpath(folder);
        EXPECT_TRUE(session->setFilelocation(folder).ok());
        return session;
    }

    Recording *addRecording(Session *session, const QString &name, const QDateTime &at = {})
    {
        Recording *recording = Recording::insert(context());
        recording->setFilename(name);
        recording->setRecordingTime(at);
        recording->setMySession(session);
        return recording;
    }

    Location *addLocation(const QString &name)
    {
        Location *location = Location::insert(context());
        location->setLocationName(name);
        return location;
    }

    void save() { ASSERT_TRUE(m_document->save().ok()); }
    // Closes the undo step that collects edits made outside a command (the set-up's).
    static void settleUndo() { QCoreApplication::processEvents(); }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    TempHome m_home;
    std::unique_ptr<EVDocument> m_document;
};

} // namespace tessivar::test
