/*
 * Tests the template engine as the reports set it up. Most cases build an engine with reportEngine
 * and a RecordingDelegate, run processTemplate on a short text with run variables, and check both
 * the output and the ordered events the delegate kept: block starts and ends, the finish, and
 * errors with their continuing flag. Other cases check what one engine carries from run to run
 * (globals, delimiters, loaded handlers), reading template files by byte order mark, how the
 * matcher splits arguments and the parts of a match, and reading and setting record attributes in
 * a store-backed document.
 */
#include "TemplateTestSupport.h"

#include "model/Location.h"
#include "model/ModelEnvironment.h"
#include "model/ModelSchema.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "reports/templates/TemplateValue.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// A two-item list used as a loop source and a list variable; later tests compare against it by
// value to show that a run left the caller's list as it was.
const QVariantList ab{QStringLiteral("a"), QStringLiteral("b")};

TEST(TemplateEngineRuns, delegateSeesBlocksOnStartAndEnd)
{
    RecordingDelegate delegate;
    // reportEngine attaches the delegate, so every event of the run lands in delegate.events in
    // the order the engine sends it.
    auto engine = reportEngine(&delegate);
    const QString text = QStringLiteral("{% for x in l %}{% if x %}{{ x }}{% /if %}{% /for %}");
    ASSERT_EQ(engine->processTemplate(text, {{QStringLiteral("l"), ab}}), QStringLiteral("ab"));

    QStringList kinds;
    for (const auto &e : delegate.events)
        kinds.append(e.kind + QLatin1Char(':') + e.block.name);
    // The loop starts once; each pass opens and closes the condition; the loop ends once.
    EXPECT_EQ(kinds.join(QLatin1Char(' ')),
              QStringLiteral("start:for start:if end:if start:if end:if end:for finish:"));
    // The first event is the loop's start; index 5 is its end (0 start:for, 1–4 the two if passes,
    // 5 end:for, 6 finish).
    const auto &loopStart = delegate.events.first().block;
    EXPECT_EQ(loopStart.args,
              QStringList({QStringLiteral("x"), QStringLiteral("in"), QStringLiteral("l")}));
    EXPECT_EQ(loopStart.endNames, QStringList{QStringLiteral("/for")});
    // "{% for x in l %}" is 3 + 10 + 3 = 16 characters from offset 0, so the range covers exactly
    // the start marker.
    EXPECT_EQ(loopStart.startMarkerRange, (TemplateRange{0, 16}));
    // The block handed over at its end holds the variables it had.
    const auto &loopEnd = delegate.events.at(5).block;
    // After the last pass the loop variable still holds the last item, "b".
    EXPECT_EQ(loopEnd.vars.value(QStringLiteral("x")).toString(), QStringLiteral("b"));
    EXPECT_EQ(loopEnd.startMarkerRange, loopStart.startMarkerRange);
}

// Each text is an empty template, a stray end marker or an unclosed loop; whatever the run met, it
// still ends with exactly one finish, and that is the last event.
TEST(TemplateEngineRuns, finishFollowsEveryRunButNotAMissingMatcher)
{
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    for (const QString &text :
         {QString(), QStringLiteral("{% /if %}after"), QStringLiteral("{% for 1 to 2 %}")}) {
        delegate.events.clear();
        // None of these texts makes processTemplate return no value; a stray or unclosed block is
        // not fatal.
        EXPECT_TRUE(engine->processTemplate(text, {}).has_value());
        EXPECT_EQ(delegate.count(QStringLiteral("finish")), 1) << text.toStdString();
        EXPECT_EQ(delegate.events.last().kind, QStringLiteral("finish"));
    }

    // An engine with no matcher cannot run at all: no value comes back, error 7 is sent as not
    // continuing, and no finish follows.
    TemplateEngine bare;
    delegate.events.clear();
    bare.setDelegate(&delegate);
    EXPECT_FALSE(bare.processTemplate(QStringLiteral("text"), {}).has_value());
    ASSERT_EQ(delegate.errorCodes(), QList<int>{7});
    EXPECT_FALSE(delegate.events.first().continuing);
    EXPECT_EQ(
        delegate.errorMessages().first(),
        QStringLiteral("Fatal Error: No matcher has been configured for the template engine"));
    EXPECT_EQ(delegate.count(QStringLiteral("finish")), 0);
}

TEST(TemplateEngineRuns, stoppingErrorsAreNotContinuing)
{
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    // The stray end marker stops the run with error 1, so only "a" is produced; the missing
    // variable after it is never reached, so it is never reported.
    EXPECT_EQ(engine->processTemplate(QStringLiteral("a{% /if %}b{{ missing }}"), {}),
              QStringLiteral("a"));
    ASSERT_EQ(delegate.errorCodes(), QList<int>{1});
    EXPECT_FALSE(delegate.events.first().continuing);
    delegate.events.clear();
    // On its own, a missing variable is reported as continuing; the run goes on.
    engine->processTemplate(QStringLiteral("{{ missing }}"), {});
    EXPECT_TRUE(delegate.events.first().continuing);
}

TEST(TemplateEngineRuns, stateOfOneRunDoesNotLeakIntoTheNext)
{
    RecordingDelegate delegate;
    // The first run ends with a cycle advanced, inside a false condition, an open comment and an
    // open loop; the second run shows none of that carries over.
    auto engine = reportEngine(&delegate);
    // A run stopped inside a false condition, a comment and a cycle.
    engine->processTemplate(
        QStringLiteral("{% cycle a b %}{% if no %}{% comment %}{% for 1 to 2 %}{% /if %}"), {});
    delegate.events.clear();
    // "xa1" proves the cycle starts again at "a" and the text is no longer suppressed.
    EXPECT_EQ(engine->processTemplate(QStringLiteral("x{% cycle a b %}{{ v }}"),
                                      {{QStringLiteral("v"), 1}}),
              QStringLiteral("xa1"));
    EXPECT_TRUE(delegate.errorCodes().isEmpty());
}

TEST(TemplateEngineRuns, globalsSetByATemplateSurviveButRunGlobalsAreReset)
{
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    // The value comes first and the key second: objectForKey("title") is read back below.
    engine->setObject(QStringLiteral("G"), QStringLiteral("title"));
    engine->addEntriesFromDictionary({{QStringLiteral("name"), QStringLiteral("G")}});
    // Run variables win over globals of the same name.
    EXPECT_EQ(engine->processTemplate(QStringLiteral("{{ name }}"),
                                      {{QStringLiteral("name"), QStringLiteral("X")}}),
              QStringLiteral("X"));
    // Two sets in one run: title changes a global that the next run still sees, while the 0 given
    // to yes is gone by the next run, which prints Y.
    engine->processTemplate(QStringLiteral("{% set title Changed %}{% set yes 0 %}"), {});
    EXPECT_EQ(engine->objectForKey(QStringLiteral("title")).toString(), QStringLiteral("Changed"));
    EXPECT_EQ(engine->processTemplate(QStringLiteral("{{ title }}{% if yes %}Y{% /if %}"), {}),
              QStringLiteral("ChangedY"));
}

TEST(TemplateEngineRuns, callersListsAndMapsDoNotChange)
{
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    const QVariantMap inner{{QStringLiteral("a"), 1}};
    const QVariantMap vars{{QStringLiteral("m"), inner},
                           {QStringLiteral("items"), ab},
                           {QStringLiteral("deep"), QVariantList{QVariantList{1, 2}}}};
    const QVariantMap before = vars;
    // Each set follows a path (map key, list index, nested list index) and writes into the run's
    // copy; the output "5z7" reads those copies back.
    EXPECT_EQ(engine->processTemplate(QStringLiteral("{% set m.a 5 %}{% set items.0 z %}"
                                                     "{% set deep.0.1 7 %}{{ m.a }}{{ items.0 }}"
                                                     "{{ deep.0.1 }}"),
                                      vars),
              QStringLiteral("5z7"));
    // The caller's map, including its nested map and lists, is unchanged.
    EXPECT_EQ(vars, before);
    // The run's own copy took the changes.
    EXPECT_EQ(engine->templateVariables()
                  .value(QStringLiteral("m"))
                  .toMap()
                  .value(QStringLiteral("a"))
                  .toString(),
              QStringLiteral("5"));
}

TEST(TemplateEngineRuns, valueForVariableTellsWhereItWasFound)
{
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    const QVariantMap inner{{QStringLiteral("a"), 1}};
    // An empty template is enough to store the run variables, so valueForVariable can be asked
    // about them after the run.
    engine->processTemplate(QString(),
                            {{QStringLiteral("m"), inner}, {QStringLiteral("items"), ab}});
    QVariant parent;
    QString key;
    // For a path, the parent is the container holding the last step and the key is that step's
    // name.
    EXPECT_EQ(engine->valueForVariable(QStringLiteral("m.a"), &parent, &key), QVariant(1));
    EXPECT_EQ(parent, QVariant(inner));
    EXPECT_EQ(key, QStringLiteral("a"));
    EXPECT_EQ(engine->valueForVariable(QStringLiteral("items.1"), &parent, &key),
              QVariant(QStringLiteral("b")));
    EXPECT_EQ(parent, QVariant(ab));
    EXPECT_EQ(key, QStringLiteral("1"));
    // A single name has the whole variable map as its parent, which is why it also holds "items".
    EXPECT_EQ(engine->valueForVariable(QStringLiteral("m"), &parent, &key), QVariant(inner));
    EXPECT_EQ(parent.toMap().value(QStringLiteral("items")), QVariant(ab));
    EXPECT_EQ(key, QStringLiteral("m"));
    // Index 7 is past the end of a two-item list, so both the value and the parent come back
    // invalid.
    EXPECT_FALSE(engine->valueForVariable(QStringLiteral("items.7"), &parent, &key).isValid());
    EXPECT_FALSE(parent.isValid());
}

TEST(TemplateEngineRuns, otherDelimitersWorkFromTheNextRun)
{
    // Changing the delimiters during a run does not disturb it.
    class Switcher : public RecordingDelegate {
    public:
        // Called at every block start, so the delimiters change during the first run, right after
        // its "{% if x %}".
        void blockStarted(TemplateEngine &engine, const TemplateBlock &block) override
        {
            engine.setMarkerStartDelimiter(QStringLiteral("<%"));
            engine.setMarkerEndDelimiter(QStringLiteral("%>"));
            engine.setExpressionStartDelimiter(QStringLiteral("[["));
            engine.setExpressionEndDelimiter(QStringLiteral("]]"));
            engine.setFilterDelimiter(QStringLiteral("#"));
            RecordingDelegate::blockStarted(engine, block);
        }
    } delegate;
    auto engine = reportEngine(&delegate);
    const QVariantMap vars{{QStringLiteral("x"), QStringLiteral("v")}};
    // The rest of the first run keeps the old delimiters: the expression and "{% /if %}" still
    // work, and "<% if x %>" stays text.
    EXPECT_EQ(engine->processTemplate(QStringLiteral("{% if x %}{{ x | uppercase }}{% /if %}"
                                                     "<% if x %>"),
                                      vars),
              QStringLiteral("V<% if x %>"));
    // From the second run on only the new delimiters count: "{{ x }}" is text, and
    // engine.delimiters.filter prints the new "#".
    EXPECT_EQ(engine->processTemplate(QStringLiteral("<% if x %>[[ x # uppercase ]]|{{ x }}"
                                                     "[[ engine.delimiters.filter ]]<% /if %>"),
                                      vars),
              QStringLiteral("V|{{ x }}#"));
    EXPECT_TRUE(delegate.errorCodes().isEmpty());
}

TEST(TemplateEngineRuns, loadBringsInHandlersByName)
{
    RecordingDelegate delegate;
    // Built by hand without reportEngine, so the extension filters are not loaded and add_int
    // leaves "12" as it is.
    TemplateEngine engine;
    engine.setMatcher(std::make_unique<RegexTemplateMatcher>(engine));
    engine.setDelegate(&delegate);
    const QVariantMap vars{{QStringLiteral("n"), QStringLiteral("12")}};
    EXPECT_EQ(engine.processTemplate(QStringLiteral("{{ n | add_int: 1 }}"), vars),
              QStringLiteral("12"));
    // Unknown names are skipped; loading works inside a disabled block too.
    EXPECT_EQ(engine.processTemplate(QStringLiteral("{% if no %}{% load Nosuch "
                                                    "ZPTemplateFilterExtensions "
                                                    "TemplateStandardMarkers %}{% /if %}"
                                                    "{{ n | add_int: 1 }}"),
                                     vars),
              QStringLiteral("13"));
    // The delegate is never cleared here, so neither the unknown filter nor the unknown name
    // produced an error in either run.
    EXPECT_TRUE(delegate.errorCodes().isEmpty());
}

TEST(TemplateEngineRuns, theFirstHandlerUnderANameKeepsIt)
{
    class Shout : public TemplateFilter {
    public:
        QStringList filters() const override
        {
            // "uppercase" is already taken by a handler loaded before, so only "shout" goes to
            // this filter.
            return {QStringLiteral("uppercase"), QStringLiteral("shout")};
        }
        QVariant filterInvoked(const QString &, const std::optional<QStringList> &,
                               const QVariant &value) override
        {
            return QString(TemplateValue::textForm(value) + QStringLiteral("!"));
        }
    };
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    engine->loadFilter(std::make_shared<Shout>());
    // A null filter is accepted without any effect on the run.
    engine->loadFilter(nullptr);
    // "HI" comes from the earlier uppercase handler; "hi!" comes from Shout.
    EXPECT_EQ(engine->processTemplate(QStringLiteral("{{ x | uppercase }} {{ x | shout }}"),
                                      {{QStringLiteral("x"), QStringLiteral("hi")}}),
              QStringLiteral("HI hi!"));
}

TEST(TemplateEngineFiles, readsByByteOrderMarkElseUtf8)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = QStringLiteral("Größe {{ x }} µs");
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // WriteBom puts a byte order mark before the UTF-16LE text, so the file is recognised by it.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QString plain = write(QStringLiteral("plain.html"), text.toUtf8());
    const QString bom8 = write(QStringLiteral("bom8.html"), "\xEF\xBB\xBF" + text.toUtf8());
    const QString bom16 = write(QStringLiteral("bom16.html"), utf16.encode(text));

    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    const QVariantMap vars{{QStringLiteral("x"), 5}};
    const QString expected = QStringLiteral("Größe 5 µs");
    // Plain UTF-8, UTF-8 with a byte order mark, and UTF-16LE with one all give the same output.
    EXPECT_EQ(engine->processTemplateInFileAtPath(plain, vars), expected);
    EXPECT_EQ(engine->processTemplateInFileAtPath(bom8, vars), expected);
    EXPECT_EQ(engine->processTemplateInFileAtPath(bom16, vars), expected);

    delegate.events.clear();
    // A missing path and a directory both return no value, and the delegate hears nothing: not an
    // error and not a finish.
    EXPECT_FALSE(engine->processTemplateInFileAtPath(dir.filePath(QStringLiteral("none")), vars));
    EXPECT_FALSE(engine->processTemplateInFileAtPath(dir.path(), vars));
    EXPECT_TRUE(delegate.events.isEmpty());
}

TEST(TemplateMatcher, splitsArguments)
{
    using M = RegexTemplateMatcher;
    // Quotes group words into one argument and are removed.
    EXPECT_EQ(M::argumentsFromString(QStringLiteral("set title 'Annual report'")),
              QStringList({QStringLiteral("set"), QStringLiteral("title"),
                           QStringLiteral("Annual report")}));
    // An empty quoted argument ends the split, so "b" after it is dropped.
    EXPECT_EQ(M::argumentsFromString(QStringLiteral("a \"\" b")),
              QStringList{QStringLiteral("a")});
    // A backslash-escaped quote does not close the argument and stays in it with its backslash.
    EXPECT_EQ(M::argumentsFromString(QStringLiteral(R"(say "a \" b" 'it\'s')")),
              QStringList({QStringLiteral("say"), QStringLiteral(R"(a \" b)"),
                           QStringLiteral(R"(it\'s)")}));
    EXPECT_EQ(M::argumentsFromString(QStringLiteral("  ")), QStringList());
    // White space is the ASCII kind, with or without quotes in the text.
    const QString nbsp = QStringLiteral("a\u00A0b");
    EXPECT_EQ(M::argumentsFromString(QStringLiteral("x\ty\n\r z")),
              QStringList({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    // The no-break space does not separate arguments; tab and the other ASCII white space do.
    EXPECT_EQ(M::argumentsFromString(nbsp + QStringLiteral("\t'q'")),
              QStringList({nbsp, QStringLiteral("q")}));
    EXPECT_EQ(M::argumentsFromString(nbsp), QStringList{nbsp});
}

TEST(TemplateEngineRuns, findsMarkersInTextThatIsNotValidUtf16)
{
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    // A lone high surrogate with no low surrogate after it is invalid UTF-16.
    const QString lone(QChar(0xD800));
    const QString pair = QStringLiteral("\U0001F987");  // a pair stays as it is
    const QString text = lone + QStringLiteral("{{ x }}") + pair + lone
        + QStringLiteral("{% if x %}y{% /if %}");
    // Each lone surrogate becomes a replacement character; the markers are still found.
    const QString replaced(QChar::ReplacementCharacter);
    EXPECT_EQ(engine->processTemplate(text, {{QStringLiteral("x"), 1}}),
              replaced + QStringLiteral("1") + pair + replaced + QStringLiteral("y"));
    EXPECT_TRUE(delegate.errorCodes().isEmpty());
}

TEST(TemplateMatcher, findsPartsOfAMatch)
{
    // The raw pointer is kept after the engine takes ownership; the engine lives until the end of
    // the test, so it stays valid.
    TemplateEngine engine;
    auto *matcher = new RegexTemplateMatcher(engine);
    engine.setMatcher(std::unique_ptr<TemplateEngineMatcher>(matcher));
    // firstMarkerWithinRange takes only a range, so it works on the text of the last run; this run
    // supplies that text.
    engine.processTemplate(QStringLiteral("ab {{ a|b: 'x' }} {%  set  t  v  | f %}"), {});
    const auto first = matcher->firstMarkerWithinRange({0, 39});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, TemplateMatch::Type::Expression);
    // The text starts with "ab ", so the expression begins at 3; "{{ a|b: 'x' }}" is 2 + 1 + 4 + 1
    // + 3 + 1 + 2 = 14 long.
    EXPECT_EQ(first->range, (TemplateRange{3, 14}));
    EXPECT_EQ(first->name, QStringLiteral("a"));
    EXPECT_FALSE(first->args);
    EXPECT_EQ(first->filter, QStringLiteral("b"));
    EXPECT_EQ(first->filterArgs, QStringList{QStringLiteral("x")});
    // The marker runs from 18 to 39 (21 characters), so a range from 17 with length 22 holds all
    // of it, and the extra spaces inside it are ignored.
    const auto second = matcher->firstMarkerWithinRange({17, 22});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->type, TemplateMatch::Type::Marker);
    EXPECT_EQ(second->name, QStringLiteral("set"));
    EXPECT_EQ(second->args, QStringList({QStringLiteral("t"), QStringLiteral("v")}));
    EXPECT_EQ(second->filter, QStringLiteral("f"));
    EXPECT_FALSE(second->filterArgs);
    // A match that runs past the range is not within it.
    EXPECT_FALSE(matcher->firstMarkerWithinRange({17, 21}));
}

// Records of a real document: attributes and relationships by name.
class TemplateRecords : public ::testing::Test {
protected:
    // Builds a document with a session (filecode F1) that points to a location "Pond" and has two
    // recordings, all inserted into one context.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto store = ModelSchema::openStore(m_dir.filePath(QStringLiteral("doc.tvr3sql")),
                                            Store::OpenMode::CreateOrOpen,
                                            std::make_shared<ModelEnvironment>());
        ASSERT_TRUE(store.ok()) << store.errorMessage().toStdString();
        m_store = store.value();
        m_context = std::make_unique<ObjectContext>(m_store);
        m_session = Session::insert(*m_context);
        m_session->setFilecode(QStringLiteral("F1"));
        m_location = Location::insert(*m_context);
        m_location->setLocationName(QStringLiteral("Pond"));
        m_session->setMyLocation(m_location);
        for (const char *name : {"r1.raw", "r2.raw"}) {
            auto *r = Recording::insert(*m_context);
            r->setFilename(QString::fromLatin1(name));
            r->setMySession(m_session);
        }
    }
    void TearDown() override
    {
        // The context is released before the store it was made from.
        m_context.reset();
        m_store.reset();
    }

    // Declared first, so it is destroyed last, after the store has been closed.
    QTemporaryDir m_dir;
    std::shared_ptr<Store> m_store;
    std::unique_ptr<ObjectContext> m_context;
    Session *m_session = nullptr;
    Location *m_location = nullptr;
};

TEST_F(TemplateRecords, readsAttributesAndRelationships)
{
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    // The session goes in as a ManagedObject pointer, so paths on s are resolved through record
    // attributes and relationships.
    const QVariantMap vars{{QStringLiteral("s"), QVariant::fromValue<ManagedObject *>(m_session)}};
    auto render = [&](const char *text) {
        return engine->processTemplate(QString::fromLatin1(text), vars).value_or(QString());
    };
    EXPECT_EQ(render("{{ s.filecode }}/{{ s.myLocation.locationName }}"),
              QStringLiteral("F1/Pond"));
    // A to-many relation is a set: it loops in its own order, reversed or not, and list
    // indices do not reach into it.
    QStringList names;
    // The expected order is read from the relationship itself, because a set promises no
    // particular order.
    for (ManagedObject *r : m_session->toMany(QStringLiteral("myRecordings")))
        names.append(r->value(QStringLiteral("filename")).toString());
    const QString inOrder = names.join(QString());
    EXPECT_EQ(render("{% for r in s.myRecordings %}{{ r.filename }}{% /for %}"), inOrder);
    // reversed gives the same order as the plain loop, because a set has no order to reverse.
    EXPECT_EQ(render("{% for r in s.myRecordings reversed %}{{ r.filename }}{% /for %}"), inOrder);
    // A key on a to-many relation asks every record and joins the answers with ", ".
    EXPECT_EQ(render("{{ s.myRecordings.filename }}"), names.join(QStringLiteral(", ")));
    delegate.events.clear();
    // A key on a set of records asks every record: "0" is no attribute, so two nothings.
    EXPECT_EQ(render("{{ s.myRecordings.0 }}|{{ s.nosuch }}"), QStringLiteral(", |"));
    EXPECT_EQ(delegate.errorCodes(), QList<int>{3});
    // A to-one relationship without a target is nothing.
    m_session->setMyLocation(nullptr);
    // A cleared to-one relation counts as false; it is restored right after for the sets below.
    EXPECT_EQ(render("{% if s.myLocation %}set{% else %}none{% /if %}"), QStringLiteral("none"));
    m_session->setMyLocation(m_location);
    // Setting through a record changes the record itself.
    render("{% set s.filecode F2 %}{% set s.myLocation.locationName Lake %}");
    EXPECT_EQ(m_session->filecode(), QStringLiteral("F2"));
    EXPECT_EQ(m_session->myLocation()->locationName(), QStringLiteral("Lake"));
}

} // namespace
} // namespace tessivar::test
