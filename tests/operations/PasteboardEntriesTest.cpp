/*
 * Tests how PasteboardEntries turns sessions and recordings into nested variant maps and byte
 * archives. A session entry holds its attributes under "session" and a list of recordings, each
 * with "recording" attributes and a "species" list; a location key is present only when the
 * session has a location. archiveEntries followed by unarchiveEntries must give back an equal map.
 * A null value is kept apart from "" and 0 through the archive and through restoreAttributes, and
 * entries built from a list equal entries built one at a time.
 */
#include "PasteboardFixture.h"

#include "operations/PasteboardEntries.h"

namespace tessivar::test {
namespace {

using namespace PasteboardEntries;

class PasteboardEntriesTest : public PasteboardFixture {};

TEST_F(PasteboardEntriesTest, EntriesSurviveTheArchiveWithNilApartFromEmptyAndZero)
{
    addTaxon(a, QStringLiteral("Tst1"));
    Session *session = addSession(a, QStringLiteral("S1"), QString(), QString(),
                                  {QStringLiteral("r1.raw")}, QStringLiteral("Tst1"));
    // The session carries an empty comment, a null editor and no session type, so each kind of
    // empty value is checked after the archive.
    session->setComment(QStringLiteral(""));
    session->setEditor(QString());
    session->setSessionType(std::nullopt);
    Recording *bare = Recording::insert(a.context());
    bare->setFilename(QStringLiteral("r2.raw"));
    bare->setMySession(session);
    // A species with no taxon, on r1.raw next to the Tst1 one; r2.raw gets no species at all.
    Species *orphan = Species::insert(a.context());
    orphan->setMyRecording(session->myRecordings().constFirst());
    // The count is set to 0 after the recordings are added, to show that 0 survives as a value and
    // is not dropped like a missing one.
    session->setRecordingsCount(0);

    const QVariantMap entry = sessionEntry(*session);
    auto bytes = archiveEntries(QVariantList{entry});
    ASSERT_TRUE(bytes.ok()) << qPrintable(bytes.errorMessage());
    auto back = unarchiveEntries(bytes.value(), QStringLiteral("test"));
    ASSERT_TRUE(back.ok()) << qPrintable(back.errorMessage());
    const QVariantMap read = back->toList().constFirst().toMap();
    EXPECT_EQ(read, entry);

    EXPECT_FALSE(read.contains(QStringLiteral("myLocation")));
    const QVariantMap values = read.value(QStringLiteral("session")).toMap();
    ASSERT_TRUE(values.contains(QStringLiteral("editor")));
    // The null editor stays in the map as an invalid QVariant: the key is present but holds no
    // value.
    EXPECT_FALSE(values.value(QStringLiteral("editor")).isValid());
    EXPECT_EQ(values.value(QStringLiteral("comment")).typeId(), QMetaType::QString);
    EXPECT_EQ(values.value(QStringLiteral("comment")).toString(), QStringLiteral(""));
    EXPECT_TRUE(values.value(QStringLiteral("recordingsCount")).isValid());
    EXPECT_EQ(values.value(QStringLiteral("recordingsCount")).toLongLong(), 0);
    EXPECT_FALSE(values.value(QStringLiteral("sessionType")).isValid());

    // Recordings: one with two species (one of them without a taxon), one without any.
    QHash<QString, QVariantList> speciesByFile;
    for (const QVariant &r : read.value(QStringLiteral("recordings")).toList()) {
        const QVariantMap rec = r.toMap();
        // Species lists are keyed by each recording's filename, because the order of the
        // recordings in the entry is not checked.
        speciesByFile.insert(rec.value(QStringLiteral("recording")).toMap()
                                 .value(QStringLiteral("filename")).toString(),
                             rec.value(QStringLiteral("species")).toList());
    }
    EXPECT_TRUE(speciesByFile.value(QStringLiteral("r2.raw")).isEmpty());
    QStringList taxa;
    for (const QVariant &s : speciesByFile.value(QStringLiteral("r1.raw")))
        taxa << s.toMap().value(QStringLiteral("taxon")).toString();
    taxa.sort();
    // The species without a taxon is written with taxon "", which sorts before "Tst1".
    EXPECT_EQ(taxa, (QStringList{QStringLiteral(""), QStringLiteral("Tst1")}));
}

TEST_F(PasteboardEntriesTest, RestoringKeepsNilAsNoValue)
{
    Session *source = addSession(a, QStringLiteral("S1"), QString(), QString(), {});
    source->setComment(QString());
    source->setEditor(QStringLiteral(""));
    Session *target = Session::insert(b.context());
    target->setComment(QStringLiteral("was here"));
    // Restoring into a session of the other document overwrites "was here" with a null comment and
    // keeps the "" editor as "" rather than null.
    restoreAttributes(*target, attributeDictionary(*source));
    EXPECT_TRUE(target->comment().isNull());
    EXPECT_FALSE(target->editor().isNull());
    EXPECT_EQ(target->editor(), QStringLiteral(""));
    EXPECT_EQ(target->filecode(), QStringLiteral("S1"));
}

TEST_F(PasteboardEntriesTest, EntriesOfManyReadTheSameFromASavedDatabase)
{
    addTaxon(a, QStringLiteral("Tst1"));
    Session *one = addSession(a, QStringLiteral("S1"), QStringLiteral("Weiher"),
                              QStringLiteral("Ort"),
                              {QStringLiteral("r1.raw"), QStringLiteral("r2.raw")},
                              QStringLiteral("Tst1"));
    Session *two = addSession(a, QStringLiteral("S2"), QString(), QString(),
                              {QStringLiteral("r3.raw")});
    ASSERT_TRUE(a.document->save().ok());
    ASSERT_FALSE(a.context().hasChanges());
    // Read from a saved database with no pending changes, sessionEntries keeps the order it is
    // given (two, then one) and equals the entries built one by one; recordingEntries does the
    // same.
    const QVariantList many = sessionEntries({two, one});
    EXPECT_EQ(many, (QVariantList{sessionEntry(*two), sessionEntry(*one)}));
    const QList<Recording *> recordings = one->myRecordings();
    EXPECT_EQ(recordingEntries(recordings),
              (QVariantList{recordingEntry(*recordings[0]), recordingEntry(*recordings[1])}));
}

} // namespace
} // namespace tessivar::test
