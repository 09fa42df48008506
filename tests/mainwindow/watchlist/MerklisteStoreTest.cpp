/*
 * Tests the watch-list store and its table model. The store loads the list file and, when that
 * file is missing, falls back to the old text list, converting it and writing the result straight
 * away. The tests also cover round trips through write and read, decoding old text by byte-order
 * mark, then UTF-8, then Mac OS Roman, and keeping an unreadable list aside under a numbered name.
 * Each fixture test runs in its own temporary directory, with the new list under Tessivar3 and the
 * old text under Tessivar2.
 */
#include "mainwindow/watchlist/MerklisteModel.h"
#include "mainwindow/watchlist/MerklisteStore.h"

#include "base/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are created first, so callers can write into folders that do not yet exist; a
// failed ASSERT here returns only from this helper, not from the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The filename is the name joined under /data/S1/; the comment defaults to absent, which the store
// keeps distinct from an empty string.
MerklisteEntry entry(const QString &name, std::optional<QString> comment = std::nullopt)
{
    return {QStringLiteral("/data/S1/") + name, QStringLiteral("S1"),
            QStringLiteral("3 May 2016"), QStringLiteral("/home/u/Survey.tvr3sql"), comment};
}

class MerklisteStoreTest : public ::testing::Test {
protected:
    QString listPath() const
    {
        return m_dir.filePath(QStringLiteral("Tessivar3/Merkliste.plist"));
    }
    QString oldPath() const { return m_dir.filePath(QStringLiteral("Tessivar2/merkliste.txt")); }
    // Removed with its contents when the fixture is destroyed, so no test sees another's files.
    QTemporaryDir m_dir;
};

TEST_F(MerklisteStoreTest, NoFilesGiveAnEmptyListAndTheFirstWriteCreatesTheFile)
{
    // With neither the list nor the old text present, load reports nothing and must not create the
    // list file.
    const auto loaded = MerklisteStore::load(listPath(), oldPath());
    EXPECT_TRUE(loaded.entries.isEmpty());
    EXPECT_TRUE(loaded.message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(listPath()));

    const QList<MerklisteEntry> list{entry(QStringLiteral("a.raw"), QStringLiteral("Pip?"))};
    ASSERT_TRUE(MerklisteStore::write(listPath(), list).ok());
    const auto again = MerklisteStore::load(listPath(), oldPath());
    EXPECT_EQ(again.entries, list);
}

TEST_F(MerklisteStoreTest, EntriesRoundTripWithAndWithoutComments)
{
    // Covers an absent comment, an empty comment, and a name and comment holding non-ASCII
    // letters, an ampersand, angle brackets, a newline and typographic quotes, all of which must
    // come back unchanged.
    const QList<MerklisteEntry> list{entry(QStringLiteral("a.raw")),
                                     entry(QStringLiteral("b.raw"), QString()),
                                     entry(QStringLiteral("ü & <c>.raw"),
                                           QStringLiteral("Zwei\nZeilen, „quoted“"))};
    ASSERT_TRUE(MerklisteStore::write(listPath(), list).ok());
    const auto read = MerklisteStore::read(listPath());
    ASSERT_TRUE(read.ok()) << read.errorMessage().toStdString();
    EXPECT_EQ(read.value(), list);
    // An absent comment must stay absent after reading, not turn into an empty string.
    EXPECT_FALSE(read.value().at(0).comment.has_value());
}

TEST_F(MerklisteStoreTest, OldTextConvertsOnceWithBlankLinesBetweenEntries)
{
    // Each old entry is name, folder, "session / date / database" and comment, one per line; the
    // two extra blank lines between entries must be skipped, and the filename becomes folder plus
    // name, e.g. /data/S2 and b.raw give /data/S2/b.raw.
    const QString text = QStringLiteral(
        "a.raw\n/data/S1\nS1 / 3 May 2016 / /home/u/Survey.tvr3sql\nfirst note\n\n\n"
        "b.raw\n/data/S2\nS2 / 4 May 2016 / /home/u/Other.tvr3sql\nsecond note\n");
    writeFile(oldPath(), text.toUtf8());

    const auto loaded = MerklisteStore::load(listPath(), oldPath());
    EXPECT_TRUE(loaded.convertedOldList);
    EXPECT_TRUE(loaded.message.isEmpty()) << loaded.message.toStdString();
    ASSERT_EQ(loaded.entries.size(), 2);
    EXPECT_EQ(loaded.entries[0], entry(QStringLiteral("a.raw"), QStringLiteral("first note")));
    EXPECT_EQ(loaded.entries[1].filename, QStringLiteral("/data/S2/b.raw"));
    EXPECT_EQ(loaded.entries[1].database, QStringLiteral("/home/u/Other.tvr3sql"));
    // Written at once, so the next start reads the list file, not the old text.
    ASSERT_TRUE(QFileInfo::exists(listPath()));
    // With the old text gone, the second load can only have come from the written list file.
    QFile::remove(oldPath());
    EXPECT_EQ(MerklisteStore::load(listPath(), oldPath()).entries, loaded.entries);
}

TEST_F(MerklisteStoreTest, OldTextCutShortKeepsItsEntriesWithEmptyFields)
{
    struct Case {
        const char *name;
        QString text;
        MerklisteEntry last;
    };
    const QString full = QStringLiteral("a.raw\n/data/S1\nS1 / 3 May 2016 / "
                                        "/home/u/Survey.tvr3sql\nnote\n");
    // "no comment line" stops partway through the third line, so only the session and date exist;
    // "name only" has no folder line, so the filename stays the bare name.
    const std::vector<Case> cases{
        {"no comment line", full + QStringLiteral("b.raw\n/data/S1\nS1 / 3 May 2016"),
         {QStringLiteral("/data/S1/b.raw"), QStringLiteral("S1"), QStringLiteral("3 May 2016"),
          QString(), QString()}},
        {"name only", full + QStringLiteral("c.raw"),
         {QStringLiteral("c.raw"), QString(), QString(), QString(), QString()}},
    };
    for (const Case &c : cases) {
        const auto entries = MerklisteStore::arrayFromOldMerkliste(c.text);
        ASSERT_EQ(entries.size(), 2) << c.name;
        EXPECT_EQ(entries[0], entry(QStringLiteral("a.raw"), QStringLiteral("note"))) << c.name;
        EXPECT_EQ(entries[1].filename, c.last.filename) << c.name;
        EXPECT_EQ(entries[1].session, c.last.session) << c.name;
        EXPECT_EQ(entries[1].dateString, c.last.dateString) << c.name;
        EXPECT_EQ(entries[1].database, QString()) << c.name;
        // value_or with "x" fails if the comment is absent, so this checks that it is present and
        // empty.
        EXPECT_EQ(entries[1].comment.value_or(QStringLiteral("x")), QString()) << c.name;
    }
}

TEST_F(MerklisteStoreTest, OldTextEncodingByMarkThenUtf8ThenMacRoman)
{
    const QString text = QStringLiteral("Mücke.raw");
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // UTF-16LE by hand: the FF FE mark, then the low byte and the high byte of each code unit, so
    // ü (U+00FC) becomes FC 00.
    QByteArray utf16le("\xFF\xFE", 2);
    for (QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF));
        utf16le.append(char(c.unicode() >> 8));
    }
    // Every case must decode to the same text; the Mac OS Roman byte for ü is not valid UTF-8, so
    // decoding has to fall through to the last choice.
    const std::vector<Case> cases{
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 with mark", utf16le},
        {"UTF-8", text.toUtf8()},
        {"Mac OS Roman", TextCodec::encode(text, TextEncoding::MacRoman)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MerklisteStore::decodeOldText(c.bytes), text) << c.name;
}

TEST_F(MerklisteStoreTest, UnreadableListIsKeptAsideAndNamedToTheUser)
{
    // A plist cut off mid-key, so parsing fails.
    const QByteArray damaged("<?xml version=\"1.0\"?><plist><array><dict><key>filename");
    writeFile(listPath(), damaged);
    // A copy from an earlier start is never overwritten.
    const QString folder = QFileInfo(listPath()).absolutePath();
    // An existing kept copy forces the next free name, "Merkliste-unreadable 2.plist".
    writeFile(QDir(folder).filePath(QStringLiteral("Merkliste-unreadable.plist")), "older");

    const auto loaded = MerklisteStore::load(listPath(), oldPath());
    EXPECT_TRUE(loaded.entries.isEmpty());
    EXPECT_EQ(loaded.keptCopy,
              QDir(folder).filePath(QStringLiteral("Merkliste-unreadable 2.plist")));
    EXPECT_EQ(bytesOf(loaded.keptCopy), damaged);
    EXPECT_EQ(bytesOf(QDir(folder).filePath(QStringLiteral("Merkliste-unreadable.plist"))),
              QByteArray("older"));
    // The message gives the list path with native separators and also names the kept copy.
    EXPECT_TRUE(loaded.message.contains(QDir::toNativeSeparators(listPath())))
        << loaded.message.toStdString();
    EXPECT_TRUE(loaded.message.contains(QStringLiteral("Merkliste-unreadable 2.plist")));
}

TEST_F(MerklisteStoreTest, NotAListIsUnreadableToo)
{
    // Empty bytes, plain text and a plist whose root is a dict rather than an array all fail, and
    // each error names the path passed in.
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("plain text"),
          QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>")}) {
        const auto read = MerklisteStore::fromPropertyList(bytes, QStringLiteral("/x/M.plist"));
        EXPECT_FALSE(read.ok()) << bytes.toStdString();
        EXPECT_TRUE(read.errorMessage().contains(QStringLiteral("/x/M.plist")));
    }
}

TEST_F(MerklisteStoreTest, FailedWriteNamesTheFile)
{
    // A file where the list's folder should be: no one can write there, root included.
    writeFile(m_dir.filePath(QStringLiteral("Blocked")), "x");
    // The parent is a regular file, so the folder cannot be created and the write must fail.
    const QString path = m_dir.filePath(QStringLiteral("Blocked/Merkliste.plist"));
    const Status written = MerklisteStore::write(path, {entry(QStringLiteral("a.raw"))});
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.errorMessage().contains(QDir::toNativeSeparators(path)))
        << written.errorMessage().toStdString();
    // The failed write must leave the blocking file untouched.
    EXPECT_EQ(bytesOf(m_dir.filePath(QStringLiteral("Blocked"))), QByteArray("x"));
}

TEST(MerklisteModelTest, OnlyTheCommentIsEditedAndEveryChangeIsSignalled)
{
    MerklisteModel model;
    // Entries are set before the spy exists, so setting them is not counted.
    model.setEntries({entry(QStringLiteral("a.raw")), entry(QStringLiteral("b.raw"))});
    QSignalSpy changed(&model, &MerklisteModel::changed);
    EXPECT_EQ(model.index(0, MerklisteModel::File).data().toString(), QStringLiteral("a.raw"));
    // The Database column shows only the last path component of the database path.
    EXPECT_EQ(model.index(0, MerklisteModel::Database).data().toString(),
              QStringLiteral("Survey.tvr3sql"));
    EXPECT_FALSE(model.setData(model.index(0, MerklisteModel::Session), "S9", Qt::EditRole));
    EXPECT_FALSE(model.flags(model.index(0, MerklisteModel::Session)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model.setData(model.index(1, MerklisteModel::Comment), QString(200, u'x'),
                              Qt::EditRole));
    EXPECT_EQ(model.entries().at(1).comment, QString(200, u'x'));
    // The size hint height matches the store's rowHeight for the same 200-character comment.
    EXPECT_EQ(model.index(1, MerklisteModel::Comment).data(Qt::SizeHintRole).toSize().height(),
              60);
    ASSERT_TRUE(model.removeRows(0, 1));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.removeRows(1, 1));
    // Two signals: one for the comment edit and one for the removal; the refused edit and the
    // out-of-range removal add none.
    EXPECT_EQ(changed.size(), 2);
}

TEST(MerklisteRowHeight, GrowsWithTheCommentFromAFloor)
{
    // Absent, empty and 40-character comments all get the 21 floor, while 200 characters give 60.
    EXPECT_EQ(MerklisteStore::rowHeight(QString(200, u'x')), 60.0);
    EXPECT_EQ(MerklisteStore::rowHeight(QString()), 21.0);
    EXPECT_EQ(MerklisteStore::rowHeight(std::nullopt), 21.0);
    EXPECT_EQ(MerklisteStore::rowHeight(QString(40, u'x')), 21.0);
}

} // namespace
} // namespace tessivar::test
