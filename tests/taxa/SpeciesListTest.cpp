// The species list on the small taxon tree: rows along the paths, presence and weighted
// probabilities per column with every ancestor marked, the images by probability, columns
// by key text (same-day sessions and same-named locations share one, "Null" for sessions
// without the value, flag headings), the text in both orientations with quoting and decimal
// commas read back by python3's csv module, and the HTML report's folder and rows.
#include "taxa/SpeciesListComputation.h"
#include "taxa/SpeciesListOutputs.h"

#include "TaxaFixture.h"

#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "reports/ReportFolder.h"
#include "taxa/TaxonTree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

class SpeciesListTest : public TaxaFixture {
protected:
    void SetUp() override
    {
        TaxaFixture::SetUp();
        // A species four steps deep below Nnoc.
        Taxon *deep = Taxon::insert(*m_context);
        deep->setAbbrev(QStringLiteral("Nn4"));
        TaxonTree::setPath(*deep, {"Nyctaloid", "Nyctalus", "Nnoc", "Nn4"});
        deep->setParent(taxon("Nnoc"));
        m_city = Location::insert(*m_context);
        m_city->setLocationName(QStringLiteral("Park"));
        m_city->setCity(QStringLiteral("Bonn, Beuel"));
        m_twin = Location::insert(*m_context);
        m_twin->setLocationName(QStringLiteral("Park"));
        m_twin->setCity(QStringLiteral("Bonn, Beuel"));
    }

    Session *session(const QString &code, const QDateTime &start, int flag = 7,
                     Location *where = nullptr)
    {
        Session *s = Session::insert(*m_context);
        s->setFilecode(code);
        s->setSampledate(start);
        s->setStarttime(start);
        s->setFlagged(flag);
        s->setMyLocation(where);
        m_sessions.append(s);
        return s;
    }
    void results(Session *s, const QString &abbrev, const QList<float> &probs)
    {
        for (float p : probs) {
            Recording *r = Recording::insert(*m_context);
            r->setFilename(QStringLiteral("r%1.raw").arg(++m_number));
            r->setRecordingTime(s->starttime().addSecs(m_number));
            r->setMySession(s);
            Species *sp = Species::insert(*m_context);
            sp->setMyTaxon(taxon(abbrev));
            sp->setProb(p);
            sp->setMyRecording(r);
        }
    }
    SpeciesListTable compute(const QList<Session *> &sessions, SpeciesListSelector selector)
    {
        save();
        QList<ObjectId> ids;
        for (Session *s : sessions)
            ids.append(s->objectId());
        auto table = SpeciesListComputation::compute(m_store, ids, selector);
        EXPECT_TRUE(table.ok()) << table.errorMessage().toStdString();
        return table.ok() ? std::move(*table) : SpeciesListTable::build({}, {}, {});
    }
    QDateTime night(int day, int hour = 21) const
    {
        return QDateTime(QDate(2023, 6, day), QTime(hour, 0), m_env->timeZone);
    }

    Location *m_city = nullptr;
    Location *m_twin = nullptr;
    QList<Session *> m_sessions;
    int m_number = 0;
};

TEST_F(SpeciesListTest, PresenceAndProbabilities)
{
    EXPECT_TRUE(compute({}, SpeciesListSelector::Filecode).columns().isEmpty());
    EXPECT_TRUE(compute({}, SpeciesListSelector::Filecode).rowOrder().empty());

    Session *a = session("A", night(3));
    Session *b = session("B", night(4));
    results(a, "Eser", {0.9f});
    results(b, "Eser", QList<float>(10, 0.9f));
    results(a, "Ppip", {0.0f});
    results(b, "Nn4", {0.7f});
    const SpeciesListTable table = compute({a, b}, SpeciesListSelector::Filecode);
    ASSERT_EQ(table.columns().size(), 2);
    const auto *eser = table.element("Eser");
    ASSERT_TRUE(eser);
    EXPECT_NEAR(eser->probability("A"), 0.588, 0.001);
    EXPECT_NEAR(eser->probability("B"), 1.017, 0.001);
    EXPECT_EQ(SpeciesListTable::imageFor(true, eser->probability("A"), true),
              SpeciesListImage::Improb);
    EXPECT_EQ(SpeciesListTable::imageFor(true, eser->probability("B"), true),
              SpeciesListImage::Yes);
    // Only probability 0: -1, raised to 0 by the maximum pass; the plain present image.
    const auto *ppip = table.element("Ppip");
    EXPECT_TRUE(ppip->isPresent("A"));
    EXPECT_FLOAT_EQ(ppip->probability("A"), 0.0f);
    EXPECT_EQ(SpeciesListTable::imageFor(true, ppip->probability("A"), true),
              SpeciesListImage::Yes);
    EXPECT_FALSE(ppip->isPresent("B"));
    // Four steps deep: every ancestor is present and holds the largest value below it.
    for (const char *name : {"Nn4", "Nnoc", "Nyctalus", "Nyctaloid"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(table.element(name));
        EXPECT_TRUE(table.element(name)->isPresent("B"));
        EXPECT_FALSE(table.element(name)->isPresent("A") && QString(name) == "Nn4");
    }
    EXPECT_NEAR(table.element("Nyctaloid")->probability("B"), 1.017, 0.001);
    EXPECT_EQ(table.element("Nn4")->parent, table.element("Nnoc"));
    // Rows go depth first, siblings by name.
    QStringList names;
    for (const SpeciesListElement *row : table.rowOrder())
        names << row->name;
    EXPECT_EQ(names, QStringList({"Nyctaloid", "Eser", "Nyctalus", "Nnoc", "Nn4",
                                  "Pipistrellus", "Ppip"}));
}

TEST_F(SpeciesListTest, ImagesByProbability)
{
    struct Case {
        bool present;
        float p;
        bool includeProbs;
        SpeciesListImage image;
    };
    using I = SpeciesListImage;
    for (const Case &c : {Case{false, 0.9f, true, I::No}, Case{true, 0.9f, false, I::Yes},
                          Case{true, 0.19f, true, I::Yes}, Case{true, 0.2f, true, I::Improb},
                          Case{true, 0.6f, true, I::Maybe}, Case{true, 0.8f, true, I::Yes},
                          Case{true, -1.0f, true, I::Yes}}) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(SpeciesListTable::imageFor(c.present, c.p, c.includeProbs), c.image);
    }
}

TEST_F(SpeciesListTest, ColumnsByKeyText)
{
    Session *early = session("A", night(3, 20), 3, m_city);
    Session *late = session("B", night(3, 23), 7, m_twin);
    Session *other = session("C", night(5), 5, nullptr);
    results(early, "Eser", {0.9f});
    results(other, "Ppip", {0.9f});
    save();
    const QList<Session *> all{early, late, other};
    const QHash<qint64, QString> flags{{3, QStringLiteral("Red")}};
    const auto keys = [&](SpeciesListSelector selector) {
        QStringList list;
        for (const SpeciesListColumn &c :
             SpeciesListComputation::columns(all, selector, flags, *m_env))
            list << c.key + "|" + c.title + "|" + QString::number(c.sessions.size());
        return list;
    };
    EXPECT_EQ(keys(SpeciesListSelector::SampleDate).size(), 2);
    EXPECT_TRUE(keys(SpeciesListSelector::SampleDate).first().endsWith("|2"));
    EXPECT_EQ(keys(SpeciesListSelector::Location),
              QStringList({"Park, Bonn, Beuel|Park, Bonn, Beuel|2", "Null|Null|1"}));
    EXPECT_EQ(keys(SpeciesListSelector::Flag),
              QStringList({"3|Red|1", "5|5|1", "7|Unmarked|1"}));
    // A taxon found only in the session without a location is present in "Null".
    const SpeciesListTable table = compute(all, SpeciesListSelector::Location);
    EXPECT_TRUE(table.element("Ppip")->isPresent("Null"));
    EXPECT_TRUE(table.element("Eser")->isPresent("Park, Bonn, Beuel"));
}

QByteArray python(const QString &script, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

TEST_F(SpeciesListTest, TextsInBothOrientations)
{
    Session *a = session("A", night(3), 7, m_city);
    Session *b = session("B", night(4), 7, nullptr);
    results(a, "Eser", {0.9f});
    results(b, "Ppip", {0.5f});
    const SpeciesListTable byCode = compute({a, b}, SpeciesListSelector::Filecode);
    SpeciesListTextOptions options;
    options.decimalComma = true;
    EXPECT_EQ(SpeciesListOutputs::exportString(byCode, options).toStdString(),
              QStringLiteral(" ;Nyctaloid;Eser;Pipistrellus;Ppip\n"
                             "A;0,59;0,59;0;0\n"
                             "B;0;0;0,33;0,33\n")
                  .toStdString());
    options.transpose = false;
    EXPECT_EQ(SpeciesListOutputs::exportString(byCode, options).toStdString(),
              QStringLiteral(" ;A;B\nNyctaloid;0,59;0\nEser;0,59;0\nPipistrellus;0;0,33\n"
                             "Ppip;0;0,33\n")
                  .toStdString());
    // A one-character column survives turning the text.
    EXPECT_TRUE(SpeciesListOutputs::exportString(byCode, options).contains("Ppip;0;0,33\n"));
    options.includeProbs = false;
    options.transpose = true;
    EXPECT_EQ(SpeciesListOutputs::exportString(byCode, options).toStdString(),
              QStringLiteral(" ;Nyctaloid;Eser;Pipistrellus;Ppip\nA;1;1;0;0\nB;0;0;1;1\n")
                  .toStdString());

    // "," with a location that holds a comma: python's csv reads the fields back.
    const SpeciesListTable byPlace = compute({a, b}, SpeciesListSelector::Location);
    options = SpeciesListTextOptions();
    options.columnSeparator = QStringLiteral(",");
    options.transpose = false;
    const QByteArray read = python(
        "import csv,sys\nfor r in csv.reader(sys.stdin): print('|'.join(r))",
        SpeciesListOutputs::exportString(byPlace, options).toUtf8());
    EXPECT_EQ(QString::fromUtf8(read).split('\n').first(),
              QStringLiteral(" |Park, Bonn, Beuel|Null"));

    // No columns: the header alone, or one name per line.
    const SpeciesListTable none = SpeciesListTable::build({}, {}, {});
    EXPECT_EQ(SpeciesListOutputs::exportString(none, SpeciesListTextOptions()),
              QStringLiteral(" \n"));
}

TEST_F(SpeciesListTest, HtmlReportFolder)
{
    Session *a = session("A<b>", night(3));
    results(a, "Eser", {0.9f});
    const SpeciesListTable table = compute({a}, SpeciesListSelector::Filecode);
    QTemporaryDir root;
    SpeciesListOutputs::ReportSources sources;
    sources.templatePath =
        QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/templates/SpeciesListTemplate.html");
    sources.imageFolder = QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/templates");
    sources.temporaryRoot = root.path();
    SpeciesListTextOptions options;
    auto written = SpeciesListOutputs::writeReport(table, options, "a & b", sources);
    ASSERT_TRUE(written.ok()) << written.errorMessage().toStdString();
    const QDir folder = QFileInfo(*written).dir();
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 5);
    QFile html(*written);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QByteArray page = html.readAll();
    EXPECT_TRUE(page.contains("SpeciesList_Improb.png"));
    EXPECT_TRUE(page.contains("A&lt;b&gt;"));
    EXPECT_FALSE(page.contains("A<b>"));
    const QByteArray rows = python(
        "import sys\nfrom html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    rows=0\n"
        "    def handle_starttag(self,t,a):\n"
        "        if t=='tr': P.rows+=1\n"
        "p=P(); p.feed(sys.stdin.read()); print(P.rows)",
        page);
    EXPECT_EQ(rows.trimmed(), "2");  // the heading row and the one column

    // Again without probabilities: the folder is replaced and holds the page alone.
    options.includeProbs = false;
    written = SpeciesListOutputs::writeReport(table, options, {}, sources);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(QFileInfo(*written).dir().entryList(QDir::Files),
              QStringList({"SpeciesList.html"}));

    sources.templatePath = root.filePath("missing.html");
    written = SpeciesListOutputs::writeReport(table, options, {}, sources);
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.errorMessage().contains("missing.html"));
}

} // namespace
} // namespace tessivar::test
