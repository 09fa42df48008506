// Recording times from file names by a pattern: which characters are skipped and parsed,
// strict parsing in the given zone, names too short or unparsable left alone.
#include "OperationsFixture.h"

#include "mainwindow/document/DocumentSelection.h"
#include "operations/TimestampPattern.h"

namespace tessivar::test {
namespace {

const QTimeZone Berlin("Europe/Berlin");

// prepare() moves each leading upper-case X into skip and drops trailing ones, while an X between
// pattern letters stays: "XyyyyXMMddX" gives skip 1 and "yyyyXMMdd". Lower-case x is never
// stripped, and a pattern made only of X's ends with skip 0 and an empty date pattern.
TEST(TimestampPatternPrepare, SkipsLeadingAndDropsTrailingUpperCaseX)
{
    struct Case {
        const char *pattern;
        int skip;
        const char *datePattern;
    } cases[] = {
        {"XXXXyyyyMMdd_HHmmssXXXX", 4, "yyyyMMdd_HHmmss"},
        {"XXXX", 0, ""},
        {"xxyyyyMMdd", 0, "xxyyyyMMdd"},
        {"XyyyyXMMddX", 1, "yyyyXMMdd"},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        const TimestampPattern::Prepared p =
            TimestampPattern::prepare(QString::fromLatin1(c.pattern));
        // The pattern is streamed into each expectation, so a failing row names itself.
        EXPECT_EQ(p.skip, c.skip) << c.pattern;
        EXPECT_EQ(p.datePattern, QString::fromLatin1(c.datePattern)) << c.pattern;
    }
}

class TimestampPatternTest : public OperationsFixture {};

// Each row gets a new session and recording whose time starts at the sentinel below, so "left
// alone" shows as an unchanged time and a count of 0.
TEST_F(TimestampPatternTest, FileNamesGiveTimesOrLeaveThemAlone)
{
    // The sentinel lies years away from every expected time, so no case can match it by accident.
    const QDateTime before(QDate(2010, 1, 1), QTime(0, 0), Berlin);
    struct Case {
        const char *pattern;
        const char *file;
        QDateTime expected; // invalid: unchanged
    } cases[] = {
        {"XXXXyyyyMMdd_HHmmssXXXX", "REC_20160812_213455.raw",
         QDateTime(QDate(2016, 8, 12), QTime(21, 34, 55), Berlin)},
        // Winter time in the same zone.
        {"yyyyMMdd_HHmmss", "20161224_060000.wav",
         QDateTime(QDate(2016, 12, 24), QTime(6, 0), Berlin)},
        {"XXXXXXXX", "REC_20160812_213455.raw", {}},           // only X's: no pattern
        {"XXXXyyyyMMdd_HHmmss", "REC_2016.raw", {}},           // too short
        {"XXXXyyyyMMdd_HHmmss", "REC_20161345_213455.raw", {}}, // month 13: not lenient
        {"XXXXyyyyMMdd_HHmmss", "REC_2016O812_213455.raw", {}}, // a letter O
        {"xxxxyyyyMMdd", "REC_20160812.raw", {}},              // lower-case x is a pattern
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Recording *r = addRecording(addSession(QStringLiteral("S")), QString::fromLatin1(c.file),
                                    before);
        save();
        m_document->selection()->setSelectedRecordings({r->objectId()});
        // The return value counts the recordings whose time was set. It is 1 only when the single
        // selected name parses under the strict pattern in the Berlin zone.
        const int set = TimestampPattern::createTimestamps(
            *m_document, QString::fromLatin1(c.pattern), QStringLiteral("de_DE"), Berlin);
        EXPECT_EQ(set, c.expected.isValid() ? 1 : 0);
        EXPECT_EQ(r->recordingTime(), c.expected.isValid() ? c.expected : before);
    }
}

TEST(TimestampPatternExample, TheTestShowsWhatThereIs)
{
    using TimestampPattern::exampleText;
    using TimestampPattern::prepare;
    // exampleText cuts datePattern's length out of the name after skip: "REC_20160812_213455.raw"
    // with skip 4 and a 15-letter pattern gives "20160812_213455". A shorter rest is returned as
    // it stands ("2016.raw"), and a skip past the end or an empty pattern gives an empty string.
    EXPECT_EQ(exampleText("REC_20160812_213455.raw", prepare("XXXXyyyyMMdd_HHmmssX")),
              QStringLiteral("20160812_213455"));
    EXPECT_EQ(exampleText("REC_2016.raw", prepare("XXXXyyyyMMdd_HHmmss")),
              QStringLiteral("2016.raw"));
    EXPECT_EQ(exampleText("REC", prepare("XXXXXyyyy")), QString());
    EXPECT_EQ(exampleText("REC_2016", prepare("XXXX")), QString());
    // extract yields nothing when skip 5 already passes the 3-character name.
    EXPECT_FALSE(TimestampPattern::extract("REC", prepare("XXXXXyyyy")));
}

} // namespace
} // namespace tessivar::test
