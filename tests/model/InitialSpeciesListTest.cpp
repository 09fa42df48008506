#include "model/InitialSpeciesList.h"

#include "support/TempHome.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

QString shippedListPath()
{
    return QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/InitialSpecies2.plist");
}

const InitialSpeciesList &shippedList()
{
    static const InitialSpeciesList list = [] {
        auto read = InitialSpeciesList::readFile(shippedListPath());
        if (!read) {
            ADD_FAILURE() << qPrintable(read.errorMessage());
            return InitialSpeciesList();
        }
        return *read;
    }();
    return list;
}

QByteArray plist(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body
           + "\n</plist>\n";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A list of entries given as abbreviation and path, for the consistency checks.
InitialSpeciesList listOf(const QList<QStringList> &rows)
{
    QByteArray body = "<array>";
    for (const QStringList &row : rows) {
        body += "<dict><key>abbrev</key><string>" + row.first().toUtf8() + "</string>";
        for (int i = 1; i < row.size(); ++i)
            body += "<key>IDStep" + QByteArray::number(i) + "</key><string>"
                    + row.at(i).toUtf8() + "</string>";
        body += "</dict>";
    }
    body += "</array>";
    auto list = InitialSpeciesList::parse(plist(body), QStringLiteral("rows.plist"));
    EXPECT_TRUE(list.ok()) << qPrintable(list.errorMessage());
    return list.ok() ? *list : InitialSpeciesList();
}

} // namespace

TEST(InitialSpeciesList, ShippedListReadsAndIsConsistent)
{
    const InitialSpeciesList &list = shippedList();
    ASSERT_GE(list.entries().size(), 50);
    const Status consistent = list.checkConsistency();
    EXPECT_TRUE(consistent.ok()) << qPrintable(consistent.errorMessage());

    QSet<QString> seen;
    for (const auto &entry : list.entries()) {
        const QString abbrev = entry.abbrev();
        EXPECT_FALSE(seen.contains(abbrev)) << "duplicate " << qPrintable(abbrev);
        seen.insert(abbrev);
        for (const QString &key : {QStringLiteral("name"), QStringLiteral("genus"),
                                   QStringLiteral("species"), QStringLiteral("group")})
            EXPECT_FALSE(entry.text(key).isEmpty()) << qPrintable(abbrev + " " + key);
        for (const QString &key : InitialSpeciesList::colorKeys()) {
            const QVariant colour = entry.values.value(key);
            EXPECT_EQ(colour.typeId(), QMetaType::QByteArray) << qPrintable(abbrev + key);
            EXPECT_EQ(colour.toByteArray().size(), 7) << qPrintable(abbrev + " " + key);
        }
        for (const QString &key : entry.values.keys())
            EXPECT_TRUE(InitialSpeciesList::taxonKeys().contains(key)) << qPrintable(key);
    }
}

TEST(InitialSpeciesList, ShippedListNamesEveryDefaultQuickKey)
{
    // The default quick keys: digits 0 to 9, then the Command sign with 0 to 9.
    const QStringList quickKeys{
        "Spec.", "Ppip", "Ppyg", "Pnat", "Pipistrelloid", "Nnoc", "Nlei", "Eser",
        "Nyctaloid", "Nycmi", "Myotis", "Mmyo", "Mnat", "Mdau", "Mdas", "Mkm", "Mbart",
        "Mbec", "Bbar", "Plecotus"};
    for (const QString &abbrev : quickKeys)
        EXPECT_NE(shippedList().find(abbrev), nullptr) << qPrintable(abbrev);
}

TEST(InitialSpeciesList, ShippedListLinksEachTaxonToItsParent)
{
    const InitialSpeciesList &list = shippedList();
    QStringList roots;
    for (const auto &entry : list.entries()) {
        const QString parent = entry.parentAbbrev();
        if (parent.isEmpty()) {
            roots << entry.abbrev();
            continue;
        }
        int matches = 0;
        for (const auto &other : list.entries())
            matches += other.abbrev() == parent;
        EXPECT_EQ(matches, 1) << qPrintable(entry.abbrev() + " -> " + parent);
    }
    roots.sort();
    EXPECT_EQ(roots, QStringList({"Barbastella", "Myotis", "Nyctaloid", "Pipistrelloid",
                                  "Plecotus", "Rhinolophus", "Rousettus", "Spec."}));

    // A few paths that the quick keys and the identification tree rely on.
    EXPECT_EQ(list.find("Mbart")->parentAbbrev(), "Mkm");
    EXPECT_EQ(list.find("Mbra")->parentAbbrev(), "Mbart");
    EXPECT_EQ(list.find("Mbra")->text("species"), "brandtii");
    EXPECT_EQ(list.find("Bbar")->parentAbbrev(), "Barbastella");
    EXPECT_EQ(list.find("Mkm")->parentAbbrev(), "Myotis");
    EXPECT_EQ(list.find("Eser")->parentAbbrev(), "Nycmi");
    EXPECT_EQ(list.find("Nycmi")->parentAbbrev(), "Nyctaloid");
    EXPECT_EQ(list.find("Ppip")->parentAbbrev(), "Pipistrelloid");
    EXPECT_EQ(list.find("Ppip")->text("genus"), "Pipistrellus");
    EXPECT_EQ(list.find("Ppip")->text("species"), "pipistrellus");
}

// Caches, the filter bar and the identification tree look genera and groups up as taxa.
TEST(InitialSpeciesList, ShippedGroupsAndGeneraNameTaxa)
{
    for (const auto &entry : shippedList().entries()) {
        for (const char *key : {"group", "genus"}) {
            const QString value = entry.text(QString::fromLatin1(key));
            const auto *taxon = shippedList().find(value);
            ASSERT_NE(taxon, nullptr) << qPrintable(entry.abbrev()) << " " << key << " "
                                      << qPrintable(value);
            // A genus or group taxon stands for itself.
            EXPECT_EQ(taxon->text(QString::fromLatin1(key)), value) << qPrintable(value);
        }
    }
}

TEST(InitialSpeciesList, ShippedColoursAgreePerGenusAndGroup)
{
    QHash<QString, QByteArray> genusColour, groupColour;
    QSet<QByteArray> speciesColours;
    for (const auto &entry : shippedList().entries()) {
        const QByteArray genus = entry.values.value("genusColor").toByteArray();
        const QByteArray group = entry.values.value("groupColor").toByteArray();
        EXPECT_EQ(genusColour.value(entry.text("genus"), genus), genus)
            << qPrintable(entry.abbrev());
        EXPECT_EQ(groupColour.value(entry.text("group"), group), group)
            << qPrintable(entry.abbrev());
        genusColour.insert(entry.text("genus"), genus);
        groupColour.insert(entry.text("group"), group);
        speciesColours.insert(entry.values.value("speciesColor").toByteArray());
    }
    EXPECT_EQ(speciesColours.size(), shippedList().entries().size());
}

TEST(InitialSpeciesList, ReadsValuesAsTheyStand)
{
    // Missing keys stay absent, other keys are dropped, <data> colours pass unchanged,
    // entities and non-ASCII text survive.
    const QByteArray body =
        "<!-- comment --><array><dict>"
        "<key>abbrev</key><string>M&amp;m</string>"
        "<key>name</key><string>Kolombatović's bat</string>"
        "<key>canDelete</key><true/>"
        "<key>speciesColor</key><data>\n  IzEy\nMzQ1Ng==\n</data>"
        "<key>genusColor</key><string>#80FF0000</string>"
        "<key>IDStep1</key><string>M&amp;m</string>"
        "</dict><dict/></array>";
    auto list = InitialSpeciesList::parse(plist(body), "values.plist");
    ASSERT_TRUE(list.ok()) << qPrintable(list.errorMessage());
    ASSERT_EQ(list->entries().size(), 2);
    const QVariantMap &values = list->entries().first().values;
    EXPECT_EQ(values.keys(), QStringList({"IDStep1", "abbrev", "genusColor", "name",
                                          "speciesColor"}));
    EXPECT_EQ(values.value("abbrev"), QString("M&m"));
    EXPECT_EQ(values.value("name"), QString::fromUtf8("Kolombatović's bat"));
    EXPECT_EQ(values.value("speciesColor"), QByteArray("#123456"));
    EXPECT_EQ(values.value("genusColor"), QByteArray("#80FF0000"));
    EXPECT_TRUE(list->entries().last().values.isEmpty());
}

TEST(InitialSpeciesList, ParentFollowsTheDeepestStep)
{
    struct Case {
        QStringList steps;
        QString parent;
        int depth;
    };
    const QList<Case> cases{
        {{}, "", 0},
        {{"A"}, "", 1},
        {{"A", "B"}, "A", 2},
        {{"A", "B", "C"}, "B", 3},
        {{"A", "B", "C", "D"}, "C", 4},
        {{"A", "", "C"}, "", 3},      // a gap: the step above is empty, so no parent
        {{"A", "B", "", "D"}, "", 4},
    };
    for (const Case &c : cases) {
        InitialSpeciesEntry entry;
        for (int i = 0; i < c.steps.size(); ++i)
            entry.values.insert(QStringLiteral("IDStep%1").arg(i + 1), c.steps.at(i));
        EXPECT_EQ(entry.parentAbbrev(), c.parent) << qPrintable(c.steps.join('/'));
        EXPECT_EQ(entry.depth(), c.depth) << qPrintable(c.steps.join('/'));
    }
}

TEST(InitialSpeciesList, ConsistencyCheckNamesEachFault)
{
    struct Case {
        const char *name;
        QList<QStringList> rows;
        QString expected;  // empty: consistent
    };
    const QList<Case> cases{
        {"tree", {{"G", "G"}, {"g", "G", "g"}, {"s", "G", "g", "s"}}, ""},
        {"duplicate", {{"G", "G"}, {"G", "G"}}, "\"G\" is used by 2 entries"},
        {"unknown parent", {{"s", "X", "s"}}, "names the parent \"X\""},
        {"foreign last step", {{"G", "G"}, {"s", "G", "t"}}, "not its own abbreviation"},
        {"gap", {{"G", "G"}, {"s", "G", "", "s"}}, "lacks IDStep2"},
        {"path differs from parent's", {{"G", "G"}, {"H", "H"}, {"g", "G", "g"},
                                        {"s", "H", "g", "s"}},
         "does not continue the path of its parent \"g\""},
        {"no steps", {{"G"}}, "has no identification step"},
    };
    for (const Case &c : cases) {
        const Status status = listOf(c.rows).checkConsistency();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(status.ok()) << c.name << ": " << qPrintable(status.errorMessage());
        } else {
            ASSERT_FALSE(status.ok()) << c.name;
            EXPECT_TRUE(status.errorMessage().contains(c.expected))
                << c.name << ": " << qPrintable(status.errorMessage());
            EXPECT_TRUE(status.errorMessage().contains("rows.plist")) << c.name;
        }
    }
}

TEST(InitialSpeciesList, BadInputGivesAnErrorNamingTheFile)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QString expected;
    };
    const QByteArray entry = "<dict><key>abbrev</key><string>Ppip</string></dict>";
    const QList<Case> cases{
        {"empty", "", "is empty"},
        {"blank", "  \n\t", "is empty"},
        {"not XML", "abbrev;genus;species\nPpip;Pipistrellus;pipistrellus\n",
         "not a readable property list"},
        {"binary", "bplist00\xd1\x01\x02", "binary property list"},
        {"truncated", plist("<array>" + entry).left(70), "not a readable property list"},
        {"unclosed root", plist("<array>" + entry + "</array>").chopped(10),
         "not a readable property list"},
        {"trailing junk", plist("<array/>") + "<array/>", "not a readable property list"},
        {"other document", "<?xml version=\"1.0\"?><html><body/></html>", "not <plist>"},
        {"empty plist", plist(""), "holds no value"},
        {"dictionary root", plist(entry), "its top level is a dictionary"},
        {"string root", plist("<string>Ppip</string>"), "its top level is a string"},
        {"entry not a dict", plist("<array>" + entry + "<string>Mdau</string></array>"),
         "entry 2 is a string, not a dictionary"},
        {"wrong value kind",
         plist("<array><dict><key>abbrev</key><string>Ppip</string>"
               "<key>genus</key><integer>3</integer></dict></array>"),
         "entry 1 (\"Ppip\"): \"genus\" is an integer, not a string"},
        {"bad colour",
         plist("<array><dict><key>speciesColor</key><string>red</string></dict></array>"),
         "\"speciesColor\" is \"red\""},
        {"bad base64", plist("<array><data>!!</data></array>"), "base64"},
        {"key without value", plist("<array><dict><key>abbrev</key></dict></array>"),
         "key \"abbrev\" has no value"},
        {"duplicate key",
         plist("<array><dict><key>a</key><string/><key>a</key><string/></dict></array>"),
         "key \"a\" appears twice"},
        {"unknown element", plist("<array><colour/></array>"), "unknown element <colour>"},
        {"two values", plist("<array/><array/>"), "more than one value"},
        {"deep nesting", plist(QByteArray("<array>").repeated(40)
                               + QByteArray("</array>").repeated(40)),
         "nested too deeply"},
    };
    test::TempHome home;
    for (const Case &c : cases) {
        const QString path = home.file(QStringLiteral("bad list.plist"));
        writeFile(path, c.bytes);
        auto list = InitialSpeciesList::readFile(path);
        ASSERT_FALSE(list.ok()) << c.name;
        EXPECT_TRUE(list.errorMessage().contains(path)) << c.name;
        EXPECT_TRUE(list.errorMessage().contains(c.expected))
            << c.name << ": " << qPrintable(list.errorMessage());
    }

    const QString missing = home.file(QStringLiteral("missing.plist"));
    auto list = InitialSpeciesList::readFile(missing);
    ASSERT_FALSE(list.ok());
    EXPECT_TRUE(list.errorMessage().contains(missing));
    EXPECT_TRUE(list.errorMessage().contains("does not exist"));

    list = InitialSpeciesList::readFile(home.path());
    ASSERT_FALSE(list.ok());
    EXPECT_TRUE(list.errorMessage().contains("folder"));
}

TEST(InitialSpeciesList, LoadFallsBackToTheBuiltInList)
{
    test::TempHome home;
    const QString user = home.file(QStringLiteral("mine.plist"));
    writeFile(user, plist("<array><dict><key>abbrev</key><string>Xyz</string></dict>"
                          "</array>"));

    QString reason;
    auto chosen = InitialSpeciesList::load(user, shippedListPath(), &reason);
    ASSERT_TRUE(chosen.ok());
    EXPECT_EQ(chosen->fileName(), user);
    EXPECT_TRUE(reason.isEmpty());

    // A missing, or readable but not an array, user list gives way to the built-in one.
    const QString dictionary = home.file(QStringLiteral("dict.plist"));
    writeFile(dictionary, plist("<dict/>"));
    for (const QString &path : {home.file(QStringLiteral("gone.plist")), dictionary}) {
        reason.clear();
        chosen = InitialSpeciesList::load(path, shippedListPath(), &reason);
        ASSERT_TRUE(chosen.ok()) << qPrintable(chosen.errorMessage());
        EXPECT_EQ(chosen->fileName(), shippedListPath());
        EXPECT_TRUE(reason.contains(path)) << qPrintable(reason);
    }

    chosen = InitialSpeciesList::load(QString(), shippedListPath());
    ASSERT_TRUE(chosen.ok());
    EXPECT_EQ(chosen->fileName(), shippedListPath());
}

TEST(InitialSpeciesList, BuiltInResourceIsTheShippedList)
{
    if (!QFile::exists(InitialSpeciesList::builtInPath()))
        GTEST_SKIP() << "the species list is not compiled into this build's resources";
    QFile resource(InitialSpeciesList::builtInPath());
    QFile source(shippedListPath());
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(resource.readAll(), source.readAll());
}
