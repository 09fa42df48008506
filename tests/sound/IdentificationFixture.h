/*
 * Builds, for each test, a new document in a temporary folder that holds a Documents folder for
 * the document file and a Night1 folder for the session's recordings. SetUp fixes the model clock
 * to m_now in UTC through the shared environment. It then adds three taxa if missing, one session
 * pointing at Night1 and three recordings of type 0 named rec0.raw to rec2.raw, saves, and keeps
 * their object ids. Tests write result files at resultPath(i) and, after the code under test has
 * run, call stored(i) to read back what the store holds for recording i through a separate
 * context.
 */
#pragma once

// A new document with one session folder of recordings and a few taxa, for the result
// import and the identification hand-off. GUI thread.
#include "mainwindow/document/DocumentSettings.h"
#include "support/WaitUntil.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/RecordingUserNotifier.h"
#include "model/ModelEnvironment.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessivar::test {

// Truncate drops any earlier content. The result is false when the open fails or when fewer bytes
// were written than given, so callers can assert on it.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

// One recording as the store holds it after an import.
struct StoredRecording {
    // -1 stands for an unset value here, matching the -1 that stored() passes to value_or for the
    // optional fields.
    qint64 speciesCount = -1;
    QString speciesCache;
    QString genusCache;
    qint64 recordingType = -1;
    QDateTime resultsOn;
    QStringList species;  // "abbrev prob preName preProb orderBy", in orderBy order
};

class IdentificationFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Night1"));
        m_env = std::make_shared<ModelEnvironment>();
        // The lambda reads m_now at each call, so a test that changes m_now after SetUp makes the
        // model see the new time.
        m_env->now = [this] { return m_now; };
        m_env->timeZone = QTimeZone::utc();
        DocumentSettings s;
        s.documentsFolder = m_dir.filePath(QStringLiteral("Documents"));
        s.environment = m_env;
        s.notifier = &m_notifier;
        auto document = EVDocument::createNew(
            m_dir.filePath(QStringLiteral("Documents/Survey.tvr3sql")), s);
        ASSERT_TRUE(document.ok()) << document.errorMessage().toStdString();
        m_document = std::move(document.value());
        ObjectContext &context = *m_document->managedObjectContext();
        // ensureTaxon returns early for an abbreviation already present, so a taxon the document
        // already holds is not added a second time.
        for (const auto &[abbrev, genus] :
             {std::pair{"Ppip", "Pipistrellus"}, std::pair{"Nyct", "Nyctalus"},
              std::pair{"Mdau", "Myotis"}})
            ensureTaxon(context, QString::fromLatin1(abbrev), QString::fromLatin1(genus));
        Session *session = Session::insert(context);
        session->setFilecode(QStringLiteral("N1"));
        ASSERT_TRUE(session->setFilelocation(folder()).ok());
        for (int i = 0; i < 3; ++i) {
            Recording *r = Recording::insert(context);
            r->setFilename(QStringLiteral("rec%1.raw").arg(i));
            r->setRecordingType(0);
            r->setMySession(session);
            m_recordings.append(r);
        }
        // The ids are read only after the save, and stored() uses them to look the recordings up
        // again.
        ASSERT_TRUE(m_document->save().ok());
        for (Recording *r : m_recordings)
            m_ids.append(r->objectId());
    }

    void ensureTaxon(ObjectContext &context, const QString &abbrev, const QString &genus)
    {
        // ASSERT_TRUE in a void helper only returns from the helper, so a failed fetch fails the
        // test but SetUp carries on.
        auto taxa = context.fetch(FetchRequest(Taxon::EntityName));
        ASSERT_TRUE(taxa);
        for (ManagedObject *o : *taxa)
            if (static_cast<Taxon *>(o)->abbrev() == abbrev)
                return;
        Taxon *taxon = Taxon::insert(context);
        taxon->setAbbrev(abbrev);
        taxon->setGenus(genus);
        taxon->setName(abbrev);
    }

    QString folder() const { return m_dir.filePath(QStringLiteral("Night1")); }
    // The result file sits next to its recording with the same stem, e.g. resultPath(2) is
    // Night1/rec2.res beside rec2.raw.
    QString resultPath(int i) const
    {
        return QDir(folder()).filePath(QStringLiteral("rec%1.res").arg(i));
    }

    // The recording as a fresh context reads it from the file.
    StoredRecording stored(int i) const
    {
        // Builds a new context on the document's store instead of using the document's own
        // context.
        ObjectContext context(m_document->store());
        StoredRecording out;
        auto object = context.existingObject(m_ids.at(i));
        // An id the store cannot find gives the defaults: -1 for the numbers, empty strings, a
        // null date and no species.
        if (!object)
            return out;
        auto *r = static_cast<Recording *>(*object);
        out.speciesCount = r->speciesCount().value_or(-1);
        out.speciesCache = r->speciesCache();
        out.genusCache = r->genusCache();
        out.recordingType = r->recordingType().value_or(-1);
        out.resultsOn = r->resultsOn();
        QList<Species *> species = r->mySpecies();
        // Sorting by orderBy makes the list order independent of the order mySpecies returns. A
        // missing orderBy counts as -1 and sorts first, e.g. orderBy 2, none, 1 become none, 1, 2.
        std::sort(species.begin(), species.end(), [](Species *a, Species *b) {
            return a->orderBy().value_or(-1) < b->orderBy().value_or(-1);
        });
        // Each entry joins abbrev, prob, preName, preProb and orderBy with single spaces. A
        // species without taxon gives an empty first field, and unset numbers appear as -1.
        for (Species *s : species)
            out.species << QStringLiteral("%1 %2 %3 %4 %5")
                               .arg(s->myTaxon() ? s->myTaxon()->abbrev() : QString())
                               .arg(s->prob().value_or(-1))
                               .arg(s->preName())
                               .arg(s->preProb().value_or(-1))
                               .arg(s->orderBy().value_or(-1));
        return out;
    }

    QTemporaryDir m_dir;
    QDateTime m_now = QDateTime(QDate(2024, 7, 1), QTime(22, 0), QTimeZone::utc());
    std::shared_ptr<ModelEnvironment> m_env;
    RecordingUserNotifier m_notifier;
    std::unique_ptr<EVDocument> m_document;
    QList<Recording *> m_recordings;
    QList<ObjectId> m_ids;
};

} // namespace tessivar::test
