/*
 * Runs a template. processTemplate asks the configured matcher for each next marker or expression,
 * copies the text between matches while output is enabled, resolves expressions to variable
 * values, and hands markers to the registered marker handlers. Those handlers can open and close
 * blocks, switch output off and on, move the point where scanning resumes, and set variables. A
 * name is looked up in the run's variables, then in the globals, then in the block variables from
 * the innermost block outward; dotted names step through maps, lists and records. Errors go to the
 * delegate, if one is set, with a numeric code.
 */
#include "reports/templates/TemplateEngine.h"

#include "reports/templates/TemplateStandardFilters.h"
#include "reports/templates/TemplateStandardMarkers.h"
#include "reports/templates/TemplateValue.h"
#include "store/ManagedObject.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringConverter>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TemplateEngine", text);
}

// The index a list step reads from a key: leading decimal digits after white space.
std::optional<qsizetype> listIndex(QStringView key, qsizetype count)
{
    // Leading white space is skipped and digits are read up to the first non-digit, so "2x" gives
    // 2; no digits, or a value not below `count`, gives nullopt.
    qsizetype i = 0;
    while (i < key.size() && key.at(i).isSpace())
        ++i;
    qint64 value = 0;
    bool any = false;
    for (; i < key.size() && key.at(i) >= QLatin1Char('0') && key.at(i) <= QLatin1Char('9');
         ++i) {
        any = true;
        value = value * 10 + (key.at(i).unicode() - '0');
        // The check inside the loop stops long digit runs before they can overflow. With a count
        // of 3, "12" fails as soon as 12 is reached.
        if (value >= count)
            return std::nullopt;
    }
    if (!any || value >= count)
        return std::nullopt;
    return qsizetype(value);
}

// Writes `value` at the end of `keys` (from `index` on) inside `object`, in place; false
// when the path does not lead to a map entry, list element or record attribute.
bool assignInto(QVariant &object, const QStringList &keys, qsizetype index, const QVariant &value)
{
    const QString &key = keys.at(index);
    const bool last = index == keys.size() - 1;
    if (TemplateValue::isMap(object)) {
        // data() points into the variant's own storage, so an insert lands in the caller's map;
        // the recursion below passes the map entry by reference for the same reason.
        auto *map = static_cast<QVariantMap *>(object.data());
        if (last) {
            map->insert(key, value);
            return true;
        }
        auto it = map->find(key);
        // A missing intermediate key fails; no path is created on the way.
        return it != map->end() && assignInto(*it, keys, index + 1, value);
    }
    if (TemplateValue::isList(object)) {
        auto *list = static_cast<QVariantList *>(object.data());
        // A list step can only replace an existing element, so "5" on a three-element list returns
        // false.
        const auto at = listIndex(key, list->size());
        if (!at)
            return false;
        if (last) {
            (*list)[*at] = value;
            return true;
        }
        return assignInto((*list)[*at], keys, index + 1, value);
    }
    if (ManagedObject *record = TemplateValue::recordOf(object)) {
        if (last) {
            const EntityDescription &entity = record->entity();
            const RelationshipDescription *rel = entity.relationship(key);
            // Only attributes and to-one relationships of the record's entity can be set; any
            // other key fails without a write.
            if (!entity.attribute(key) && !(rel && !rel->toMany))
                return false;
            record->setValue(key, value);
            return true;
        }
        // Only a related record is shared; a copy of an attribute's value is not written back.
        QVariant child = TemplateValue::lookupKey(object, key);
        // `child` is a copy, so the walk goes on only when it is a record, whose changes land on
        // the shared object.
        return TemplateValue::recordOf(child) && assignInto(child, keys, index + 1, value);
    }
    return false;
}

} // namespace

// Where a name's first key was found (and, for a block, at which index), the value reached, and,
// when asked for, the container that holds the last step together with that step's key.
struct TemplateEngine::Resolution {
    enum class Where { None, Variables, Globals, Block };
    Where where = Where::None;
    qsizetype block = -1;
    QVariant value;
    QVariant parent;
    QString parentKey;
};

TemplateEngine::TemplateEngine()
    : m_markerStart(QStringLiteral("{%")),
      m_markerEnd(QStringLiteral("%}")),
      m_expressionStart(QStringLiteral("{{")),
      m_expressionEnd(QStringLiteral("}}")),
      m_filterDelimiter(QStringLiteral("|")),
      m_literalStart(QStringLiteral("literal")),
      m_literalEnd(QStringLiteral("/literal"))
{
    // Handlers loaded here claim their names first, so a handler loaded later cannot take over a
    // standard marker or filter name.
    loadMarker(std::make_shared<TemplateStandardMarkers>(*this));
    loadFilter(std::make_shared<TemplateStandardFilters>());
}

TemplateEngine::~TemplateEngine() = default;

void TemplateEngine::addEntriesFromDictionary(const QVariantMap &entries)
{
    // An existing global with the same key is overwritten. Note that setRunGlobals() overwrites
    // its own keys again at the start of each run.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        m_globals.insert(it.key(), it.value());
}

void TemplateEngine::loadMarker(std::shared_ptr<TemplateMarker> handler)
{
    if (!handler)
        return;
    for (const QString &name : handler->markers()) {
        // The first handler to claim a name keeps it. m_markerOrder keeps registration order for
        // the notification at the end of a run.
        if (m_markers.contains(name))
            continue;
        m_markers.insert(name, handler);
        m_markerOrder.append(name);
    }
}

void TemplateEngine::loadFilter(std::shared_ptr<TemplateFilter> handler)
{
    if (!handler)
        return;
    for (const QString &name : handler->filters())
        if (!m_filters.contains(name))
            m_filters.insert(name, handler);
}

void TemplateEngine::setMatcher(std::unique_ptr<TemplateEngineMatcher> matcher)
{
    m_matcher = std::move(matcher);
}

TemplateEngine::Resolution TemplateEngine::resolve(const QString &name, bool withParent) const
{
    Resolution result;
    const bool dotted = name.contains(QLatin1Char('.'));
    const QStringList keys = dotted ? name.split(QLatin1Char('.')) : QStringList{name};
    const QString &head = keys.first();

    const QVariantMap *container = nullptr;
    if (m_variables.contains(head)) {
        container = &m_variables;
        result.where = Resolution::Where::Variables;
    } else if (m_globals.contains(head)) {
        container = &m_globals;
        result.where = Resolution::Where::Globals;
    } else {
        // The search runs from the last block, the innermost one, outward, so an inner block's
        // variable hides an outer one with the same name.
        for (qsizetype i = m_blocks.size() - 1; i >= 0; --i) {
            if (m_blocks.at(i).vars.contains(head)) {
                container = &m_blocks.at(i).vars;
                result.where = Resolution::Where::Block;
                result.block = i;
                break;
            }
        }
    }
    // A first key found nowhere leaves `where` as None and the value invalid.
    if (!container)
        return result;

    QVariant current = container->value(head);
    if (!dotted || !current.isValid()) {
        result.value = current;
        if (withParent && current.isValid()) {
            result.parent = *container;
            result.parentKey = head;
        }
        return result;
    }
    // The whole name as a key path first; only when that finds nothing do list indices
    // come into play.
    const QStringList tail = keys.mid(1);
    // For "a.b.c", the first try is the key path b.c inside a; when asked for, the parent is a.b.
    result.value = TemplateValue::lookupKeyPath(current, tail, tail.size());
    if (result.value.isValid()) {
        if (withParent) {
            result.parent = TemplateValue::lookupKeyPath(current, tail, tail.size() - 1);
            result.parentKey = keys.last();
        }
        return result;
    }
    // The fallback goes step by step and tries each key first as a key, and on a list as an index
    // too. So "items.1.name" reads element 1 when the list has no key "1". The parent and parent
    // key follow the last step taken.
    for (qsizetype i = 1; i < keys.size(); ++i) {
        if (withParent) {
            result.parent = current;
            result.parentKey = keys.at(i);
        }
        QVariant next = TemplateValue::lookupKey(current, keys.at(i));
        if (!next.isValid() && TemplateValue::isList(current)) {
            const QVariantList &list = *static_cast<const QVariantList *>(current.constData());
            if (const auto at = listIndex(keys.at(i), list.size()))
                next = list.at(*at);
        }
        // On a failed step the parent is cleared as well, so the caller gets neither a value nor a
        // place to write.
        if (!next.isValid()) {
            result.parent.clear();
            result.parentKey.clear();
            return result;
        }
        current = next;
    }
    result.value = current;
    return result;
}

QVariant TemplateEngine::resolveVariable(const QString &name) const
{
    return resolve(name).value;
}

QVariant TemplateEngine::valueForVariable(const QString &name, QVariant *parent,
                                          QString *parentKey) const
{
    // The parent is worked out only when the caller asks for it.
    Resolution found = resolve(name, parent || parentKey);
    if (parent)
        *parent = found.parent;
    if (parentKey)
        *parentKey = found.parentKey;
    return found.value;
}

void TemplateEngine::setValue(const QVariant &value, const QString &name,
                              bool forceCurrentStackFrame)
{
    const Resolution found = resolve(name);
    // An unknown name, or a forced write, is stored under the whole name as one key in the
    // innermost block, or in the run variables when no block is open. So "a.b" with no "a" becomes
    // the literal key "a.b".
    if (!found.value.isValid() || forceCurrentStackFrame) {
        if (m_blocks.isEmpty())
            m_variables.insert(name, value);
        else
            m_blocks.last().vars.insert(name, value);
        return;
    }
    // Setting an equal value of the same type changes nothing.
    if (found.value.metaType() == value.metaType() && found.value == value)
        return;
    QVariantMap *container = nullptr;
    switch (found.where) {
    case Resolution::Where::Variables:
        container = &m_variables;
        break;
    case Resolution::Where::Globals:
        container = &m_globals;
        break;
    case Resolution::Where::Block:
        container = &m_blocks[found.block].vars;
        break;
    case Resolution::Where::None:
        return;
    }
    // A dotted name is written in place, inside the entry of its first key, in the same container
    // where resolve() found it.
    const QStringList keys = name.split(QLatin1Char('.'));
    if (keys.size() == 1) {
        container->insert(name, value);
        return;
    }
    auto it = container->find(keys.first());
    if (it != container->end())
        assignInto(*it, keys, 1, value);  // a path that cannot be written is ignored
}

void TemplateEngine::reportError(const QString &message, int code, bool continuing)
{
    // Without a delegate, every error, including a fatal one, is dropped.
    if (!m_delegate)
        return;
    QString text = message;
    if (!continuing)
        text = tr("Fatal Error") + QStringLiteral(": ") + text;
    m_delegate->encounteredError(*this, TemplateEngineError{code, text}, continuing);
}

void TemplateEngine::reportBlockBoundaryStarted(bool started)
{
    // Calls always refer to the innermost block. processTemplate/handleMarker report a start after
    // the block is appended and an end before it is removed, so the delegate sees the block
    // concerned.
    if (!m_delegate || m_blocks.isEmpty())
        return;
    if (started)
        m_delegate->blockStarted(*this, m_blocks.last());
    else
        m_delegate->blockEnded(*this, m_blocks.last());
}

void TemplateEngine::reportTemplateProcessingFinished()
{
    if (m_delegate)
        m_delegate->finishedProcessingTemplate(*this);
}

// Runs at the start of each run, so these globals can't be kept from one run to the next by
// addEntriesFromDictionary; run variables with the same names still hide them.
void TemplateEngine::setRunGlobals()
{
    const QVariantMap delimiters{
        {QStringLiteral("markerStart"), m_markerStart},
        {QStringLiteral("markerEnd"), m_markerEnd},
        {QStringLiteral("expressionStart"), m_expressionStart},
        {QStringLiteral("expressionEnd"), m_expressionEnd},
        {QStringLiteral("filter"), m_filterDelimiter},
    };
    m_globals.insert(QStringLiteral("engine"),
                     QVariantMap{{QStringLiteral("delimiters"), delimiters}});
    for (const char *yes : {"true", "YES", "yes"})
        m_globals.insert(QString::fromLatin1(yes), true);
    for (const char *no : {"false", "NO", "no"})
        m_globals.insert(QString::fromLatin1(no), false);
}

void TemplateEngine::setNewVariables(const QVariantMap &vars, bool force)
{
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        setValue(it.value(), it.key(), force);
}

TemplateEngine::MarkerStep TemplateEngine::handleMarker(const TemplateMatch &match,
                                                        QVariant &value, bool &hasHandler)
{
    const QString name = match.name.value_or(QString());
    // A match without a name, or with an unknown name, has no handler. The default outcome then
    // keeps the output state and the range, and the invalid value makes the caller report code 2.
    const std::shared_ptr<TemplateMarker> handler =
        match.name ? m_markers.value(name) : std::shared_ptr<TemplateMarker>();
    hasHandler = handler != nullptr;

    TemplateMarkerOutcome out;
    out.outputEnabled = outputEnabled();
    out.nextRange = m_remaining;
    const bool wasEnabled = out.outputEnabled;
    bool blockPassed = false;
    if (handler) {
        const TemplateBlock *current = nullptr;
        // The innermost block is passed only when its opening marker's name maps to this very
        // handler object.
        if (!m_blocks.isEmpty() && m_markers.value(m_blocks.last().name) == handler)
            current = &m_blocks.last();
        blockPassed = current != nullptr;
        value = handler->markerEncountered(name, match.args, match.range, current, out);
    }
    // The counter goes up by one when the handler turns output off and down by one when it turns
    // it back on, so nested switches must be undone in turn.
    if (out.outputEnabled != wasEnabled)
        m_outputDisabledCount += out.outputEnabled ? -1 : 1;

    const TemplateRange next = out.nextRange;
    // The resume range must lie inside the template: with 100 characters, {90, 20} is rejected
    // because 20 > 100 − 90. This is fatal (code 5) and stops the run.
    if (next.location < 0 || next.length < 0 || next.location > m_template.size()
        || next.length > m_template.size() - next.location) {
        reportError(tr("Marker handler \"%1\" specified an invalid range to resume processing "
                       "from").arg(name), 5, false);
        return MarkerStep::Stop;
    }
    // By default the resume range is the rest after the match, which the caller set before this
    // call; a handler can replace it to skip or repeat text.
    m_remaining = next;

    if (out.blockStarted && out.blockEnded) {
        reportError(tr("Marker \"%1\" reported that a block simultaneously began and ended")
                        .arg(name), 0, true);
        setNewVariables(out.newVariables, false);
        return MarkerStep::Output;
    }
    if (out.blockStarted) {
        // A block whose end names are unknown could never be closed, so it is not opened; Next
        // skips both the value and the errors.
        const QStringList endNames = handler ? handler->endMarkersForMarker(name) : QStringList();
        if (endNames.isEmpty()) {
            reportError(tr("Marker \"%1\" started a block but did not supply any suitable "
                           "end-markers").arg(name), 4, true);
            return MarkerStep::Next;
        }
        m_blocks.append(TemplateBlock{name, endNames, match.args.value_or(QStringList()),
                                      match.range, {}});
        reportBlockBoundaryStarted(true);
        // The new block is now the last one, so its variables are forced into its own frame.
        setNewVariables(out.newVariables, true);
        return MarkerStep::Output;
    }
    if (out.blockEnded) {
        // A block closes only when the handler is the innermost block's handler and this name is
        // one of that block's end names.
        if (blockPassed && m_blocks.last().endNames.contains(name)) {
            reportBlockBoundaryStarted(false);
            m_blocks.removeLast();
            setNewVariables(out.newVariables, false);
            return MarkerStep::Output;
        }
        // A closing marker that does not fit leaves the structure unknown: stop here.
        if (m_blocks.isEmpty())
            reportError(tr("Marker \"%1\" reported that a non-existent block ended").arg(name),
                        1, false);
        else
            reportError(tr("Marker \"%1\" reported that a block ended, but current block was "
                           "started by \"%2\" marker").arg(name, m_blocks.last().name), 1, false);
        return MarkerStep::Stop;
    }
    // A plain marker updates a variable wherever it already exists, or else stores it in the
    // innermost frame.
    setNewVariables(out.newVariables, false);
    return MarkerStep::Output;
}

std::optional<QString> TemplateEngine::processTemplate(const QString &text,
                                                       const QVariantMap &variables)
{
    // Per-run state is reset here. Blocks from an earlier run that stopped early would otherwise
    // still be open.
    m_blocks.clear();
    setRunGlobals();
    m_outputDisabledCount = 0;
    m_template = text;
    // A valid surrogate pair is skipped as a whole, and a lone surrogate is replaced in place, so
    // the length and every position stay the same.
    if (!m_template.isValidUtf16()) {
        // Lone surrogates would keep the matcher from finding anything; each becomes one
        // replacement character, so that every position stays where it was.
        for (qsizetype i = 0; i < m_template.size(); ++i) {
            const QChar c = m_template.at(i);
            if (c.isHighSurrogate() && i + 1 < m_template.size()
                && m_template.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                m_template[i] = QChar::ReplacementCharacter;
        }
    }
    m_variables = TemplateValue::normalized(variables);
    m_remaining = {0, text.size()};
    m_literal = false;

    // Without a matcher the run fails (code 7) before any output, and the handlers' end-of-run
    // notification is not sent.
    if (!m_matcher) {
        reportError(tr("No matcher has been configured for the template engine"), 7, false);
        return std::nullopt;
    }
    // The matcher reads the delimiters and the template again from the engine for each run.
    m_matcher->engineSettingsChanged();

    const QStringView all(m_template);
    QString output;
    output.reserve(text.size());
    while (m_remaining.location != TemplateRange::NotFound) {
        const std::optional<TemplateMatch> match = m_matcher->firstMarkerWithinRange(m_remaining);
        // With no further match, the rest is output. Blocks still open are reported (code 6) but
        // do not cancel the output.
        if (!match) {
            if (outputEnabled())
                output += all.mid(m_remaining.location, m_remaining.length);
            if (!m_blocks.isEmpty()) {
                QStringList names;
                for (const TemplateBlock &block : m_blocks)
                    names.append(block.name);
                const qsizetype count = m_blocks.size();
                reportError(tr("Finished processing template, but %1 %2 left open (%3).")
                                .arg(QString::number(count),
                                     count == 1 ? tr("block was") : tr("blocks were"),
                                     names.join(QStringLiteral(", "))),
                            6, true);
            }
            m_remaining.location = TemplateRange::NotFound;
            break;
        }
        if (outputEnabled())
            output += all.mid(m_remaining.location, match->range.location - m_remaining.location);
        const qsizetype after = match->range.end();
        // This is the default resume range; handleMarker may replace it with the handler's range.
        m_remaining = {after, m_template.size() - after};

        const QStringView matchText = all.mid(match->range.location, match->range.length);
        // The first literal start turns literal mode on and is dropped. A literal start inside
        // literal mode, with output on, is copied as text.
        if (match->name && *match->name == m_literalStart) {
            if (m_literal && outputEnabled())
                output += matchText;
            else
                m_literal = true;
            continue;
        }
        // A literal end always leaves literal mode, even when it was not on, and is never output.
        if (match->name && *match->name == m_literalEnd) {
            m_literal = false;
            continue;
        }
        // Matches are copied verbatim only while output is on; with output off they are still
        // processed, so block markers inside are still handled.
        if (m_literal && outputEnabled()) {
            output += matchText;
            continue;
        }

        const bool expression = match->type == TemplateMatch::Type::Expression;
        QVariant value;
        bool hasHandler = false;
        // An expression without a name keeps an invalid value and is reported below with an empty
        // name.
        if (expression) {
            if (match->name)
                value = resolveVariable(*match->name);
        } else {
            const MarkerStep step = handleMarker(*match, value, hasHandler);
            // Stop ends the loop but still sends the end-of-run notifications and returns the
            // output so far.
            if (step == MarkerStep::Stop)
                break;
            if (step == MarkerStep::Next)
                continue;
        }

        if (value.isValid()) {
            if (outputEnabled()) {
                // An unknown filter name leaves the value unfiltered, without an error.
                if (match->filter) {
                    if (const auto filter = m_filters.value(*match->filter))
                        value = filter->filterInvoked(*match->filter, match->filterArgs, value);
                }
                output += TemplateValue::textForm(value);
            }
        } else if (expression && outputEnabled()) {
            reportError(tr("\"%1\" is not a valid %2")
                            .arg(match->name.value_or(QString()), tr("variable")), 3, true);
        } else if (!expression && !hasHandler) {
            reportError(tr("\"%1\" is not a valid %2")
                            .arg(match->name.value_or(QString()), tr("marker")), 2, true);
        }
    }

    // Handlers are notified in registration order, once per name, so a handler registered for
    // several names is called several times.
    for (const QString &name : std::as_const(m_markerOrder))
        m_markers.value(name)->engineFinishedProcessingTemplate();
    reportTemplateProcessingFinished();
    // The output is returned even after a fatal stop; only a missing matcher gives nullopt.
    return output;
}

std::optional<QString> TemplateEngine::processTemplateInFileAtPath(const QString &path,
                                                                   const QVariantMap &variables)
{
    QFile file(path);
    // A file that cannot be opened or read gives nullopt, and no error goes to the delegate.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // The encoding comes from a byte order mark at the start of the data, with UTF-8 when none is
    // found.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    const QString text = decoder.decode(bytes);
    return processTemplate(text, variables);
}

} // namespace tessivar
