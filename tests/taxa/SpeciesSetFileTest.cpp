// Species-set files: written in outline order with every attribute that has a value,
// colours as "#rrggbb" where that reads back the same, readable by other property-list
// tools, carried into another document (only matching taxa change), and bad files refused
// with the file named and nothing changed.
#include "taxa/SpeciesSetFile.h"

#include "model/ColorArchive.h"
#include "taxa/TaxonColors.h"
#include "taxa/TaxonEditing.h"

#include "taxa/TaxaFixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace tessivar::test {
namespace {

class SpeciesSetFileTest : public TaxaFixture {
protected:
    QString exported()
    {
        const QString path = m_dir.filePath("set.plist");
        Status written = SpeciesSetFile::write(*m_context, path);
        EXPECT_TRUE(written.ok()) << written.errorMessage().toStdString();
        return path;
    }
    QHash<QString, QByteArray> storedColours()
    {
        QHash<QString, QByteArray> colours;
        for (Taxon *t : all<Taxon>())
            colours[t->abbrev()] = t->speciesColor() + t->genusColor() + t->groupColor()
                                   + t->group().toUtf8();
        return colours;
    }
};

TEST_F(SpeciesSetFileTest, WritesEveryAttributeWithAValueInOutlineOrder)
{
    Taxon *nnoc = taxon("Nnoc");
    // An empty name counts as no value, so Nnoc's entry must come out without a name key.
    nnoc->setName(QString());
    // A set image path is a value, so this key must appear for Nnoc even where other entries lack
    // it.
    nnoc->setGraphImagePath("graphs/Nnoc.png");
    // A colour between two 8-bit steps stays in its archived form.
    taxon("Mdau")->setSpeciesColor(ColorArchive::archive(QColor::fromRgbF(0.5, 0.25, 0.1)));
    save();
    // Reading the file back with the ordinary species-list reader checks that it parses and yields
    // the entries in file order.
    auto list = InitialSpeciesList::readFile(exported());
    ASSERT_TRUE(list.ok()) << list.errorMessage().toStdString();
    QStringList order;
    for (const auto &entry : list->entries())
        order << entry.abbrev();
    // Parents come before their children, and siblings here come out alphabetically by
    // abbreviation: Eser before Nyctalus, and Nlei before Nnoc.
    EXPECT_EQ(order, QStringList({"Myotis", "Mdau", "Nyctaloid", "Eser", "Nyctalus", "Nlei",
                                  "Nnoc", "Pipistrellus", "Ppip"}));

    // Key presence and key order are checked on the raw XML text, because the parsed entries give
    // no order.
    const QByteArray xml = [&] {
        QFile f(m_dir.filePath("set.plist"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The slice runs from Nnoc's abbrev string to the next closing dict tag. This relies on abbrev
    // being the entry's first key, so the slice covers the whole entry.
    const qsizetype nnocAt = xml.indexOf("<string>Nnoc</string>");
    const QByteArray nnocEntry = xml.mid(nnocAt, xml.indexOf("</dict>", nnocAt) - nnocAt);
    EXPECT_FALSE(nnocEntry.contains("<key>name</key>"));
    EXPECT_TRUE(nnocEntry.contains("<key>graphImagePath</key>"));
    // Seeding turned canDelete off, yet the key is still written, so a false flag still counts as
    // a value.
    EXPECT_TRUE(nnocEntry.contains("<key>canDelete</key>"));
    // Nnoc's species colour is exact in 8 bits, so it is written as hex text.
    EXPECT_TRUE(nnocEntry.contains("<string>#d62728</string>"));
    // Nnoc is three levels deep, so it has no fourth identification step and that key is left out.
    EXPECT_FALSE(nnocEntry.contains("IDStep4"));
    // The written key order: abbrev first, group before the steps, colours, then the rest.
    EXPECT_LT(nnocEntry.indexOf("<key>group</key>"), nnocEntry.indexOf("<key>IDStep1</key>"));
    EXPECT_LT(nnocEntry.indexOf("<key>groupColor</key>"), nnocEntry.indexOf("canDelete"));

    // Mdau's colour keeps its archived bytes rather than hex, and decoding them gives back the
    // exact floating-point colour.
    const InitialSpeciesEntry *mdau = list->find("Mdau");
    ASSERT_NE(mdau, nullptr);
    EXPECT_EQ(mdau->values.value("speciesColor").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(ColorArchive::readColor(mdau->values.value("speciesColor").toByteArray()).value(),
              QColor::fromRgbF(0.5, 0.25, 0.1));
    // A taxon without genus colour has no such key.
    EXPECT_FALSE(list->find("Pipistrellus")->values.contains("genusColor"));
}

// Each outside tool is used only if it is found. A missing python3 passes silently, while a
// missing plistutil marks the whole test as skipped after the Python check has run.
TEST_F(SpeciesSetFileTest, OtherPropertyListReadersReadIt)
{
    const QString path = exported();
    if (const QString python = QStandardPaths::findExecutable("python3"); !python.isEmpty()) {
        QProcess process;
        // The script prints the number of top-level entries, then the seventh entry's abbreviation
        // and species colour. Index 6 is Nnoc in the order checked above, and its colour reaches
        // Python as a plain string.
        process.start(python, {"-c",
                               "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb'));"
                               "print(len(d), d[6]['abbrev'], d[6]['speciesColor'])",
                               path});
        // After 20 seconds without an exit, the test fails instead of hanging.
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.readAllStandardOutput().trimmed(), "9 Nnoc #d62728")
            << process.readAllStandardError().toStdString();
    }
    if (const QString tool = QStandardPaths::findExecutable("plistutil"); !tool.isEmpty()) {
        QProcess process;
        // Converting to the binary format shows that plistutil accepts the XML. The size check of
        // more than 100 bytes shows that real output was written.
        process.start(tool, {"-i", path, "-f", "bin", "-o", m_dir.filePath("set.bplist")});
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_GT(QFileInfo(m_dir.filePath("set.bplist")).size(), 100);
    } else {
        GTEST_SKIP() << "plistutil is not installed";
    }
}

TEST_F(SpeciesSetFileTest, CarriedIntoAnotherDocumentChangesOnlyMatchingTaxa)
{
    // Document A: the small tree recoloured.
    ASSERT_TRUE(TaxonEditing::recolour(*m_context, TaxonEditing::GroupColorTag,
                                       *taxon("Nnoc"), QColor(10, 20, 30))
                    .ok());
    taxon("Ppip")->setGroup("Pipistrelles");
    save();
    // The export is written after saving, so it holds both edits.
    const QString path = exported();

    // Document B: the built-in list, which shares only some abbreviations with it.
    reopen();
    QTemporaryDir other;
    const QString otherPath = other.filePath("other.tvr3sql");
    // A second store in its own temporary folder keeps document B apart from the fixture's
    // document.
    auto store = ModelSchema::openStore(otherPath, Store::OpenMode::CreateOrOpen, m_env);
    ASSERT_TRUE(store.ok());
    ObjectContext context(*store);
    // Document B is seeded from the shipped list, so the import meets taxa it did not write
    // itself.
    auto builtIn = InitialSpeciesList::readFile(
        QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/InitialSpecies2.plist"));
    ASSERT_TRUE(builtIn.ok());
    ASSERT_TRUE(InitialTaxa::insertTaxa(context, *builtIn).ok());
    ASSERT_TRUE(context.save().ok());
    // The undo stack is attached only after seeding and saving, so the import is the only thing
    // that can add a step.
    QUndoStack undo;
    context.setUndoStack(&undo);
    // For each abbreviation this records the three decoded colours and the group (indices 0 to 3),
    // then the three identification steps (indices 4 onward).
    const auto snapshot = [&context] {
        QHash<QString, QList<QVariant>> values;
        const auto taxa = context.fetch(FetchRequest(Taxon::EntityName));
        for (ManagedObject *o : taxa.value()) {
            auto *t = static_cast<Taxon *>(o);
            values[t->abbrev()] = {TaxonColors::read(t->speciesColor()),
                                   TaxonColors::read(t->genusColor()),
                                   TaxonColors::read(t->groupColor()), t->group(),
                                   t->IDStep1(), t->IDStep2(), t->IDStep3()};
        }
        return values;
    };
    const auto before = snapshot();
    // The import must neither add nor remove taxa.
    const qint64 taxaBefore = context.count(FetchRequest(Taxon::EntityName)).value();

    auto report = TaxonEditing::importSpeciesSet(context, path);
    ASSERT_TRUE(report.ok()) << report.errorMessage().toStdString();
    const auto after = snapshot();
    EXPECT_EQ(context.count(FetchRequest(Taxon::EntityName)).value(), taxaBefore);
    int changed = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // These are the nine abbreviations in the exported set, and only their taxa may differ
        // after the import.
        const bool inSet = it.key() == "Nnoc" || it.key() == "Nlei" || it.key() == "Eser"
                           || it.key() == "Ppip" || it.key() == "Mdau" || it.key() == "Myotis"
                           || it.key() == "Nyctalus" || it.key() == "Pipistrellus"
                           || it.key() == "Nyctaloid";
        // Taxa outside the set must match exactly. Taxa inside it may or may not change, as long
        // as at least one of them does.
        if (!inSet)
            EXPECT_EQ(after.value(it.key()), it.value());
        else if (after.value(it.key()) != it.value())
            ++changed;
        // Paths never change.
        EXPECT_EQ(after.value(it.key()).mid(4), it.value().mid(4));
    }
    EXPECT_GT(changed, 0);
    // Where document B has these abbreviations, they must carry document A's group colour and
    // group name.
    if (after.contains("Nnoc"))
        EXPECT_EQ(after.value("Nnoc").at(2).value<QColor>(), QColor(10, 20, 30));
    if (after.contains("Ppip"))
        EXPECT_EQ(after.value("Ppip").at(3), "Pipistrelles");
    // The whole import, however many taxa it touches, is a single undo step.
    EXPECT_EQ(undo.count(), 1);
}

TEST_F(SpeciesSetFileTest, BadFilesAreRefusedByNameAndChangeNothing)
{
    // The cases share a valid XML prologue, so most of them fail on structure rather than on the
    // declaration.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    // Each case breaks a different layer: no bytes at all, cut-off XML, the wrong root type, the
    // wrong entry type, a colour of a non-colour type, a text field holding a boolean, and text
    // that is not XML.
    const QList<std::pair<const char *, QByteArray>> cases{
        {"empty", ""},
        {"truncated", head + "<array><dict><key>abbrev</key><string>Nnoc"},
        {"not an array", head + "<dict><key>abbrev</key><string>Nnoc</string></dict></plist>"},
        {"entry not a dictionary", head + "<array><string>Nnoc</string></array></plist>"},
        {"colour of the wrong kind",
         head + "<array><dict><key>abbrev</key><string>Nnoc</string><key>speciesColor</key>"
                "<integer>3</integer></dict></array></plist>"},
        {"text of the wrong kind",
         head + "<array><dict><key>abbrev</key><true/></dict></array></plist>"},
        {"not a property list", "hello, world"},
    };
    // The fingerprint is taken once, and every refused import must leave it unchanged.
    const auto before = storedColours();
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        // The case name goes into the file name, so each path is distinct and contains a space.
        const QString path = m_dir.filePath(QStringLiteral("bad %1.plist").arg(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        auto report = TaxonEditing::importSpeciesSet(*m_context, path);
        ASSERT_FALSE(report.ok());
        // The message must include the full path of the refused file.
        EXPECT_TRUE(report.errorMessage().contains(path)) << report.errorMessage().toStdString();
        // A refused file leaves nothing pending and nothing on the undo stack.
        EXPECT_FALSE(m_context->hasChanges());
        EXPECT_EQ(m_undo.count(), 0);
    }
    EXPECT_EQ(storedColours(), before);
}

TEST_F(SpeciesSetFileTest, ColoursTheCodecCannotReadAreSkippedAndCounted)
{
    // The same unreadable bytes serve as two colours in two entries, which is why the expected
    // skip count is 2.
    const QByteArray foreign = QByteArray::fromHex("040b73747265616d747970656481e803");
    // Nnoc gets one unreadable colour and one readable hex colour, which shows that a skipped
    // colour does not stop the rest of its entry from applying.
    const QByteArray xml =
        "<plist version=\"1.0\"><array><dict><key>abbrev</key><string>Nnoc</string>"
        "<key>speciesColor</key><data>" + foreign.toBase64() + "</data>"
        "<key>genusColor</key><string>#010203</string></dict>"
        "<dict><key>abbrev</key><string>Mdau</string><key>groupColor</key><data>"
        + foreign.toBase64() + "</data></dict></array></plist>";
    const QString path = m_dir.filePath("foreign.plist");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();
    const QByteArray speciesBefore = taxon("Nnoc")->speciesColor();
    auto report = TaxonEditing::importSpeciesSet(*m_context, path);
    // Unreadable colours do not make the import fail.
    ASSERT_TRUE(report.ok()) << report.errorMessage().toStdString();
    EXPECT_EQ(report->coloursSkipped, 2);
    // A skipped colour leaves the stored bytes exactly as they were.
    EXPECT_EQ(taxon("Nnoc")->speciesColor(), speciesBefore);
    EXPECT_EQ(TaxonColors::read(taxon("Nnoc")->genusColor()), QColor(1, 2, 3));
    // The message for the user gives the skip count and the file's name.
    const QString message = TaxonEditing::skippedColoursText(*report, path);
    EXPECT_TRUE(message.contains("2 colours")) << message.toStdString();
    EXPECT_TRUE(message.contains("foreign.plist"));
}

TEST_F(SpeciesSetFileTest, AFailedWriteNamesTheFileAndLeavesTheOldOne)
{
    // A good file is written first, so its bytes can be compared after the failed write.
    const QString path = exported();
    const QByteArray old = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Writing into folders that do not exist must fail.
    const QString bad = m_dir.filePath("no/such/folder/set.plist");
    Status written = SpeciesSetFile::write(*m_context, bad);
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.errorMessage().contains(bad));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The earlier export is untouched, byte for byte.
    EXPECT_EQ(f.readAll(), old);
}

} // namespace
} // namespace tessivar::test
