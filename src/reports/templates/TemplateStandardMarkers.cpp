/*
 * Implements the standard markers: loops, sections, conditions, comments, cycles, "set" and
 * "load". Each block kind keeps its own stack of records, identified by the opening marker's
 * range, which is pushed at the opening marker and popped at the closing one. Output is switched
 * through the outcome's outputEnabled flag. Each record remembers whether output was on when it
 * opened, so closing turns output back on only if it was. A loop repeats by handing the engine its
 * saved range again at "/for". All records are dropped when a run ends.
 */
#include "reports/templates/TemplateStandardMarkers.h"

#include "reports/templates/TemplateEngine.h"
#include "reports/templates/TemplateHandlerRegistry.h"
#include "reports/templates/TemplateValue.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace {

// These are the keys of the loop information map stored under "currentLoop", so a template can
// read, for example, "currentLoop.currentIndex".
const QString CurrentLoop = QStringLiteral("currentLoop");
const QString StartIndex = QStringLiteral("startIndex");
const QString EndIndex = QStringLiteral("endIndex");
const QString CurrentIndex = QStringLiteral("currentIndex");
const QString Reversed = QStringLiteral("reversed");
const QString ParentLoop = QStringLiteral("parentLoop");

// Judges a number-typed value. Booleans count as they are and floating values when non-zero. Any
// other value counts when either its signed or its unsigned reading is non-zero, which also covers
// unsigned values beyond the signed range.
bool numberIsTrue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0.0;
    default:
        return value.toLongLong() != 0 || value.toULongLong() != 0;
    }
}

} // namespace

TemplateStandardMarkers::TemplateStandardMarkers(TemplateEngine &engine) : m_engine(engine) {}

QStringList TemplateStandardMarkers::markers() const
{
    return {QStringLiteral("for"),     QStringLiteral("/for"),    QStringLiteral("section"),
            QStringLiteral("/section"), QStringLiteral("if"),     QStringLiteral("else"),
            QStringLiteral("/if"),     QStringLiteral("now"),     QStringLiteral("comment"),
            QStringLiteral("/comment"), QStringLiteral("load"),   QStringLiteral("cycle"),
            QStringLiteral("set")};
}

QStringList TemplateStandardMarkers::endMarkersForMarker(const QString &marker) const
{
    if (marker == QLatin1String("for"))
        return {QStringLiteral("/for")};
    if (marker == QLatin1String("section"))
        return {QStringLiteral("/section")};
    if (marker == QLatin1String("if"))
        return {QStringLiteral("/if"), QStringLiteral("else")};
    if (marker == QLatin1String("comment"))
        return {QStringLiteral("/comment")};
    return {};
}

QVariant TemplateStandardMarkers::markerEncountered(const QString &marker,
                                                    const std::optional<QStringList> &arguments,
                                                    TemplateRange range,
                                                    const TemplateBlock *current,
                                                    TemplateMarkerOutcome &out)
{
    const QStringList args = arguments.value_or(QStringList());
    if (marker == QLatin1String("for")) {
        startLoop(args, range, current, out);
    } else if (marker == QLatin1String("/for")) {
        endLoop(current, out);
    } else if (marker == QLatin1String("section")) {
        if (args.size() == 1) {
            out.blockStarted = true;
            m_sections.append(range);
        }
    } else if (marker == QLatin1String("/section")) {
        // Pops the section record only when the closing block is the one the last section opened.
        // The block ends either way.
        if (current && !m_sections.isEmpty() && current->startMarkerRange == m_sections.last())
            m_sections.removeLast();
        out.blockEnded = true;
    } else if (marker == QLatin1String("if")) {
        // Accepts one to three arguments: "x", "not x" or "x op y". Any other count opens no
        // block.
        if (!args.isEmpty() && args.size() <= 3)
            startCondition(args, range, out);
    } else if (marker == QLatin1String("else")) {
        if (matches(m_conditions, current)) {
            Condition &c = m_conditions.last();
            // A second "else" switches nothing back on: whatever follows it up to "/if" is
            // never written, whichever way the condition went.
            if (c.shouldDisableOutput)
                out.outputEnabled = !c.elseEncountered && !c.argumentTrue;
            c.elseEncountered = true;
        }
    } else if (marker == QLatin1String("/if")) {
        if (matches(m_conditions, current)) {
            // Output is turned back on only if it was on at the "if", so an "if" inside a silent
            // region stays silent.
            if (m_conditions.last().shouldDisableOutput)
                out.outputEnabled = true;
            m_conditions.removeLast();
        }
        out.blockEnded = true;
    } else if (marker == QLatin1String("now")) {
        return QDateTime::currentDateTime();
    } else if (marker == QLatin1String("comment")) {
        if (args.isEmpty()) {
            // Remembers whether output was on, so a "/comment" inside an already silent region
            // does not switch it back on.
            const bool wasEnabled = out.outputEnabled;
            out.outputEnabled = false;
            out.blockStarted = true;
            m_comments.append(Comment{range, wasEnabled});
        }
    } else if (marker == QLatin1String("/comment")) {
        if (matches(m_comments, current)) {
            if (m_comments.last().shouldDisableOutput)
                out.outputEnabled = true;
            m_comments.removeLast();
        }
        out.blockEnded = true;
    } else if (marker == QLatin1String("load")) {
        load(args);
    } else if (marker == QLatin1String("cycle")) {
        return cycle(args, range);
    } else if (marker == QLatin1String("set")) {
        // Ignored while output is off, so a "set" inside a false "if" or a comment changes
        // nothing. The value stored is the literal argument text and is not resolved.
        if (args.size() == 2 && out.outputEnabled)
            out.newVariables.insert(args.at(0), args.at(1));
    }
    return {};
}

void TemplateStandardMarkers::engineFinishedProcessingTemplate()
{
    // Clears every stack and all cycle positions, so the next run starts fresh even after a
    // template that left blocks open.
    m_loops.clear();
    m_sections.clear();
    m_conditions.clear();
    m_comments.clear();
    m_cycles.clear();
}

void TemplateStandardMarkers::startLoop(const QStringList &args, TemplateRange range,
                                        const TemplateBlock *current, TemplateMarkerOutcome &out)
{
    // Supports two forms. "x in list [reversed]" walks the values of a list, set or map. "a w b
    // [reversed]" counts from a to b inclusive, and the middle word is not checked. Fewer than
    // three arguments open no block.
    if (args.size() < 3)
        return;
    // Only a list is reversed; for a set or a map, "reversed" changes only the recorded index
    // information.
    const bool reversed = args.size() == 4 && args.at(3) == QLatin1String("reversed");
    Loop loop;
    loop.markerRange = range;
    // nextRange holds the engine's start value here. Handing the same range back at "/for" makes
    // the run resume there again, which repeats the body.
    loop.remainingRange = out.nextRange;
    loop.listForm = args.at(1) == QLatin1String("in");
    qint64 start = 0;
    qint64 end = 0;
    bool runs = false;
    if (loop.listForm) {
        const QVariant collection = m_engine.resolveVariable(args.at(2));
        if (TemplateValue::isList(collection)) {
            loop.elements = collection.toList();
            if (reversed)
                std::reverse(loop.elements.begin(), loop.elements.end());
        } else if (TemplateValue::isSet(collection)) {
            loop.elements = collection.value<TemplateSet>().values;
        } else if (TemplateValue::isMap(collection)) {
            // A map yields its values in key order. Any other value leaves the list empty, so the
            // loop does not run.
            loop.elements = collection.toMap().values();
        }
        runs = !loop.elements.isEmpty();
        end = loop.elements.size();
    } else {
        // Bounds may be literals, or variables holding a number or numeric text. A missing bound,
        // or a start above the end, means the loop does not run.
        const auto first = numberOf(args.at(0), true);
        const auto last = numberOf(args.at(2), true);
        runs = first && last && *first <= *last;
        start = first.value_or(0);
        end = last.value_or(0);
    }
    out.blockStarted = true;

    if (!runs) {
        // The body is passed over once with output off, so nothing of it is written.
        loop.disabledOutput = true;
        loop.outputWasEnabled = out.outputEnabled;
        loop.elements.clear();
        out.outputEnabled = false;
        m_loops.append(loop);
        return;
    }
    // For "1 to 3", the index starts at 1 (or at 3 when reversed) and is stepped at each "/for".
    QVariantMap info{{StartIndex, start},
                     {EndIndex, end},
                     {CurrentIndex, reversed ? end : start},
                     {Reversed, reversed}};
    if (current) {
        // The new block is not open yet, so this finds the enclosing loop's information.
        const QVariant parent = m_engine.resolveVariable(CurrentLoop);
        if (parent.isValid())
            info.insert(ParentLoop, parent);
    }
    out.newVariables.insert(CurrentLoop, info);
    if (loop.listForm) {
        loop.variable = args.at(0);
        // The first element is bound now, and nextElement points at the one the next "/for" will
        // bind.
        out.newVariables.insert(loop.variable, loop.elements.first());
        loop.nextElement = 1;
    }
    m_loops.append(loop);
}

void TemplateStandardMarkers::endLoop(const TemplateBlock *current, TemplateMarkerOutcome &out)
{
    if (!matches(m_loops, current)) {
        out.blockEnded = true;
        return;
    }
    Loop &loop = m_loops.last();
    // A loop that never ran only restores output and closes.
    if (loop.disabledOutput) {
        if (loop.outputWasEnabled)
            out.outputEnabled = true;
        m_loops.removeLast();
        out.blockEnded = true;
        return;
    }
    // The loop state is read from the block's own variables, which hold what the previous step
    // stored.
    QVariantMap info = current->vars.value(CurrentLoop).toMap();
    const bool reversed = info.value(Reversed).toBool();
    const qint64 index = info.value(CurrentIndex).toLongLong();
    // Traced for "1 to 3": the "/for" at index 1 sets 2, at index 2 sets 3, and at index 3 ends
    // the loop, so the body runs three times. When reversed, the index counts down to the start
    // instead.
    bool ended = false;
    if (loop.listForm)
        ended = loop.nextElement >= loop.elements.size();
    else if (reversed)
        ended = index <= info.value(StartIndex).toLongLong();
    else
        ended = index >= info.value(EndIndex).toLongLong();
    if (ended) {
        out.blockEnded = true;
        m_loops.removeLast();
        return;
    }
    // Resuming at the saved range runs the body again with the updated index and element.
    out.nextRange = loop.remainingRange;
    info.insert(CurrentIndex, reversed ? index - 1 : index + 1);
    out.newVariables.insert(CurrentLoop, info);
    if (loop.listForm)
        out.newVariables.insert(loop.variable, loop.elements.at(loop.nextElement++));
}

std::optional<qint64> TemplateStandardMarkers::numberOf(const QString &argument,
                                                        bool variablesAllowed) const
{
    if (argument.isEmpty())
        return std::nullopt;
    // An argument counts as a literal number when it starts with '0' or its leading integer is
    // non-zero. Otherwise it may name a variable, whose text form is parsed once more with lookups
    // off, so a variable naming another variable is not followed.
    const qint64 leading = TemplateValue::leadingInteger(argument);
    if (argument.startsWith(QLatin1Char('0')) || leading != 0)
        return leading;
    if (variablesAllowed) {
        const QVariant value = m_engine.resolveVariable(argument);
        if (value.isValid() && (TemplateValue::isNumber(value) || TemplateValue::isText(value)))
            return numberOf(TemplateValue::textForm(value), false);
    }
    return std::nullopt;
}

bool TemplateStandardMarkers::truthOf(const QString &argument) const
{
    const QVariant value = m_engine.resolveVariable(argument);
    // An unset variable is false, and a number-typed value is true when non-zero. Any other set
    // value is true.
    if (!value.isValid())
        return false;
    if (TemplateValue::isNumber(value))
        return numberIsTrue(value);
    return true;
}

bool TemplateStandardMarkers::condition(const QStringList &args) const
{
    if (args.size() == 1)
        return truthOf(args.at(0));
    // With two arguments, only "not x" is accepted; any other first word gives false.
    if (args.size() == 2)
        return args.at(0).toLower() == QLatin1String("not") && !truthOf(args.at(1));

    const QString &left = args.at(0);
    const QString op = args.at(1).toLower();
    const QString &right = args.at(2);
    // In comparisons, a non-numeric argument counts as 1 when it names a set variable and 0
    // otherwise. So "x = 1" holds for any set variable x whose text is not numeric.
    auto number = [this](const QString &arg) -> qint64 {
        if (const auto n = numberOf(arg, true))
            return *n;
        return m_engine.resolveVariable(arg).isValid() ? 1 : 0;
    };
    // String comparisons use the variable's text form, or the argument itself when no variable has
    // that name.
    auto text = [this](const QString &arg) {
        const QVariant value = m_engine.resolveVariable(arg);
        return value.isValid() ? TemplateValue::textForm(value) : arg;
    };
    if (op == QLatin1String("and") || op == QLatin1String("&&"))
        return truthOf(left) && truthOf(right);
    if (op == QLatin1String("or") || op == QLatin1String("||"))
        return truthOf(left) || truthOf(right);
    if (op == QLatin1String("=") || op == QLatin1String("=="))
        return number(left) == number(right);
    if (op == QLatin1String("!=") || op == QLatin1String("<>"))
        return number(left) != number(right);
    if (op == QLatin1String(">"))
        return number(left) > number(right);
    if (op == QLatin1String("<"))
        return number(left) < number(right);
    if (op == QLatin1String(">="))
        return number(left) >= number(right);
    if (op == QLatin1String("<="))
        return number(left) <= number(right);
    if (op == QLatin1String("%")) {
        const qint64 divisor = number(right);
        // Nothing is divided by zero (nor the one quotient that overflows): false.
        if (divisor == 0 || divisor == -1)
            return false;
        // Only a positive remainder gives true: 7 % 2 gives 1, which is true, and 6 % 2 gives 0,
        // which is false.
        return number(left) % divisor > 0;
    }
    if (op == QLatin1String("equalsstring"))
        return text(left) == text(right);
    if (op == QLatin1String("notequalsstring"))
        return text(left) != text(right);
    return false;
}

void TemplateStandardMarkers::startCondition(const QStringList &args, TemplateRange range,
                                             TemplateMarkerOutcome &out)
{
    const bool argumentTrue = condition(args);
    out.blockStarted = true;
    const bool wasEnabled = out.outputEnabled;
    // The third field is the record's shouldDisableOutput. Only an "if" met while output was on
    // may later switch output at "else" or "/if".
    if (!argumentTrue && wasEnabled)
        out.outputEnabled = false;
    m_conditions.append(Condition{range, argumentTrue, wasEnabled, false});
}

QVariant TemplateStandardMarkers::cycle(const QStringList &args, TemplateRange range)
{
    // Each "cycle" marker keeps its own place, keyed by its position, and advances each time a
    // loop passes over it. For example, "a b c" gives a, b, c, a.
    const std::pair<qsizetype, qsizetype> key{range.location, range.length};
    auto it = m_cycles.find(key);
    if (it == m_cycles.end()) {
        // A first visit with no arguments stores nothing and writes nothing. Every stored entry
        // therefore holds at least one value, so the modulo below never divides by zero.
        if (args.isEmpty())
            return {};
        m_cycles.insert(key, Cycle{0, args});
        return args.first();
    }
    it->lastIndex = (it->lastIndex + 1) % it->values.size();
    return it->values.at(it->lastIndex);
}

void TemplateStandardMarkers::load(const QStringList &names)
{
    // Each name is tried as a filter first and then as a marker, and unknown names are skipped. A
    // handler whose names are all taken adds nothing to the engine.
    for (const QString &name : names) {
        if (auto filter = TemplateHandlerRegistry::makeFilter(name))
            m_engine.loadFilter(std::move(filter));
        else if (auto marker = TemplateHandlerRegistry::makeMarker(name, m_engine))
            m_engine.loadMarker(std::move(marker));
    }
}

} // namespace tessivar
