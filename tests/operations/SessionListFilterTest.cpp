// The session pane's quick filters: the mode ranges and the lost-folder filter narrow the
// listed set, tag 0 and unknown tags clear, and a filter stays on when the set changes.
#include "OperationsFixture.h"

#include "mainwindow/tables/SessionTableModel.h"
#include "operations/SessionListFilter.h"
#include "store/Predicate.h"

#include <QSet>

namespace tessivar::test {
namespace {

// Fixture with one session per mode value: -1, 0, 2, 3, 5, 6, 9, 11, 99 and no value. Each
// session's filecode is that number, or "none" when there is no value. Two more sessions have mode
// 0 and 4 and no usable folder, which gives the twelve sessions the tests count.
class SessionListFilterTest : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        // The values cover each mode range's ends and gaps, plus the negative, far-out and missing
        // cases that no quick filter may claim.
        const std::optional<qint64> types[] = {-1, 0, 2, 3, 5, 6, 9, 11, 99, std::nullopt};
        for (const auto &type : types)
            addSession(type ? QString::number(*type) : QStringLiteral("none"), type);
        // A session whose folder was removed after the import, and one without folder.
        addSession(QStringLiteral("lost"), 0);
        // Deleting the folder after the session was added leaves its stored location pointing at
        // nothing, which is what the lost-folder filter must detect.
        QDir(m_home.file(QStringLiteral("rec/lost"))).removeRecursively();
        Session *noFolder = addSession(QStringLiteral("nofolder"), 4, false);
        // An empty location is the second kind of invalid folder, next to one that no longer
        // exists.
        ASSERT_TRUE(noFolder->setFilelocation(QString()).ok());
        save();
        m_model = std::make_unique<SessionTableModel>(m_document->managedObjectContext());
        // The true predicate puts every session in the base set, so each test sees only what the
        // list filter removes.
        m_model->setPredicate(Predicate::truePredicate());
    }

    // Collects the filecodes of the model's rows as a set, so comparisons ignore row order.
    QSet<QString> listed() const
    {
        QSet<QString> codes;
        for (int row = 0; row < m_model->rowCount(); ++row)
            codes.insert(m_model->sessionAt(row)->filecode());
        return codes;
    }

    std::unique_ptr<SessionTableModel> m_model;
};

TEST_F(SessionListFilterTest, EachTagListsItsSessions)
{
    using Codes = QSet<QString>;
    const Codes all{QStringLiteral("-1"), QStringLiteral("0"),  QStringLiteral("2"),
                    QStringLiteral("3"),  QStringLiteral("5"),  QStringLiteral("6"),
                    QStringLiteral("9"),  QStringLiteral("11"), QStringLiteral("99"),
                    QStringLiteral("none"), QStringLiteral("lost"), QStringLiteral("nofolder")};
    struct Case {
        int tag;
        Codes expected;
    };
    // The expected sets show the ranges: auto takes modes 0 to 2, timer 3 to 5, ROZ 6, box 9 and
    // 11. Sessions -1, 99 and "none" appear only without a filter. Tags 6 and -3 are unknown and
    // clear the filter like tag 0.
    const Case cases[] = {
        {SessionListFilter::NoFilter, all},
        {SessionListFilter::AutoMode,
         {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("lost")}},
        {SessionListFilter::TimerMode,
         {QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("nofolder")}},
        {SessionListFilter::RozMode, {QStringLiteral("6")}},
        {SessionListFilter::BoxMode, {QStringLiteral("9"), QStringLiteral("11")}},
        {SessionListFilter::InvalidFileLocation,
         {QStringLiteral("lost"), QStringLiteral("nofolder")}},
        {6, all},
        {-3, all},
    };
    for (const Case &c : cases) {
        // Each call replaces the previous filter, so the cases do not add up even though they
        // share one model.
        m_model->setListFilter(SessionListFilter::listFilter(c.tag));
        EXPECT_EQ(listed(), c.expected) << "tag " << c.tag;
    }
}

TEST_F(SessionListFilterTest, FilterStaysOnWhenTheSetChanges)
{
    m_model->setListFilter(SessionListFilter::listFilter(SessionListFilter::AutoMode));
    // The group holds 2 (auto), 3 (timer) and lost (auto). With the auto filter still set, 3 drops
    // out.
    auto group = Predicate::fromFormat(QStringLiteral("filecode IN %@"),
                                       {QVariant(QVariantList{QStringLiteral("2"),
                                                              QStringLiteral("3"),
                                                              QStringLiteral("lost")})});
    ASSERT_TRUE(group.ok());
    m_model->setPredicate(*group);
    EXPECT_EQ(listed(), (QSet<QString>{QStringLiteral("2"), QStringLiteral("lost")}));

    // The lost-folder filter looks at the new set's folders.
    m_model->setListFilter(SessionListFilter::listFilter(SessionListFilter::InvalidFileLocation));
    EXPECT_EQ(listed(), QSet<QString>{QStringLiteral("lost")});
    // The folder of 3 is removed while a filter is set. Once the base set is widened again, 3 must
    // show up, so the folder check is made against the new set rather than a remembered result.
    QDir(m_home.file(QStringLiteral("rec/3"))).removeRecursively();
    m_model->setPredicate(Predicate::truePredicate());
    EXPECT_EQ(listed(), (QSet<QString>{QStringLiteral("3"), QStringLiteral("lost"),
                                       QStringLiteral("nofolder")}));
    // An empty filter clears the narrowing: 10 mode sessions plus lost and nofolder give 12 rows.
    m_model->setListFilter({});
    EXPECT_EQ(m_model->rowCount(), 12);
}

// Adds 1500 sessions without folders. With lost and nofolder that makes 1502 invalid locations,
// all of which must be listed.
TEST_F(SessionListFilterTest, ThousandsOfLostFoldersAreAllListed)
{
    // More lost folders than SQLite takes terms in one expression.
    for (int i = 0; i < 1500; ++i)
        addSession(QStringLiteral("gone-%1").arg(i), 0, false);
    save();
    m_model->setPredicate(Predicate::truePredicate());
    m_model->setListFilter(SessionListFilter::listFilter(SessionListFilter::InvalidFileLocation));
    EXPECT_EQ(m_model->rowCount(), 1502);
    // An empty lastError shows the large filter produced no failed query, not just the right
    // count.
    EXPECT_TRUE(m_model->lastError().isEmpty()) << qPrintable(m_model->lastError());
}

TEST(SessionListFilterPresentationTest, ButtonAndTitleBarFollowTheTag)
{
    struct Case {
        int tag;
        const char *title;
        bool on;
        const char *image;
    };
    // Tags 1 to 5 switch the button on with their own title and the filter background. Tag 0 and
    // unknown tag 9 show the plain title and background with the button off.
    const Case cases[] = {
        {0, "Filter Sessions", false, "TitleBarBackground"},
        {1, "Auto-Mode", true, "TitleBarBackgroundFilter"},
        {2, "Timer-Mode", true, "TitleBarBackgroundFilter"},
        {3, "ROZ-Mode", true, "TitleBarBackgroundFilter"},
        {4, "Box-Mode", true, "TitleBarBackgroundFilter"},
        {5, "Inv. fileloc.", true, "TitleBarBackgroundFilter"},
        {9, "Filter Sessions", false, "TitleBarBackground"},
    };
    for (const Case &c : cases) {
        const auto shown = SessionListFilter::presentation(c.tag);
        EXPECT_EQ(shown.buttonTitle, QString::fromLatin1(c.title)) << c.tag;
        EXPECT_EQ(shown.buttonOn, c.on) << c.tag;
        EXPECT_EQ(shown.titleBarImage, QString::fromLatin1(c.image)) << c.tag;
    }
}

} // namespace
} // namespace tessivar::test
