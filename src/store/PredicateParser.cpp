#include "store/PredicateParser.h"

#include "store/PredicateLexer.h"
#include "store/RelativeDate.h"

#include <QByteArray>
#include <QSet>
#include <QUrl>

#include <cmath>
#include <limits>
#include <optional>

namespace tessivar {

namespace {

using Tok = PredicateLexer::Tok;
using Token = PredicateLexer::Token;
using ParseError = PredicateLexer::SyntaxError;

const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("IN"),
        QStringLiteral("LIKE"), QStringLiteral("ANY"), QStringLiteral("ALL"),
        QStringLiteral("NONE"), QStringLiteral("SOME"), QStringLiteral("BETWEEN"),
        QStringLiteral("CONTAINS"), QStringLiteral("BEGINSWITH"), QStringLiteral("ENDSWITH"),
        QStringLiteral("MATCHES"), QStringLiteral("TRUEPREDICATE"),
        QStringLiteral("FALSEPREDICATE"), QStringLiteral("NIL"), QStringLiteral("NULL"),
        QStringLiteral("YES"), QStringLiteral("NO"), QStringLiteral("TRUE"),
        QStringLiteral("FALSE"), QStringLiteral("SELF")};
    return words;
}

// An integer argument exactly as given: no wrapping of large unsigned values, no rounding
// of fractions, nothing beyond 64 bits.
std::optional<qint64> integerArgument(const QVariant &arg)
{
    switch (arg.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (arg.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(arg.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = arg.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || d < -0x1p63 || d >= 0x1p63)
            return std::nullopt;
        return qint64(d);
    }
    default:
        break;
    }
    bool ok = false;
    const qint64 i = arg.toLongLong(&ok);
    return ok ? std::optional<qint64>(i) : std::nullopt;
}

// Why a %@ argument cannot stand in a predicate (empty when it can): numbers the store
// cannot compare or keep exactly, relative dates the archive cannot hold, lists too deep.
QString constantProblem(const QVariant &value, int depth)
{
    if (depth > Predicate::maxNestingDepth)
        return QStringLiteral("holds lists nested deeper than %1 levels")
            .arg(Predicate::maxNestingDepth);
    switch (value.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return QStringLiteral("is an integer beyond 64 bits");
        return {};
    case QMetaType::Float:
    case QMetaType::Double:
        return std::isfinite(value.toDouble()) ? QString()
                                               : QStringLiteral("is not a finite number");
    case QMetaType::QString:
        if (PredicateExpression::hasUnpairedSurrogate(value.toString()))
            return QStringLiteral("is a string with an unpaired UTF-16 surrogate");
        return {};
    case QMetaType::QStringList:
        for (const QString &item : value.toStringList())
            if (PredicateExpression::hasUnpairedSurrogate(item))
                return QStringLiteral("is a string with an unpaired UTF-16 surrogate");
        return {};
    case QMetaType::QVariantList:
        for (const QVariant &item : value.toList())
            if (const QString problem = constantProblem(item, depth + 1); !problem.isEmpty())
                return problem;
        return {};
    default:
        break;
    }
    if (value.typeId() == qMetaTypeId<RelativeDate>()) {
        const RelativeDate r = value.value<RelativeDate>();
        if (!RelativeDate::isValidOffset(r.timeIntervalSinceNow()))
            return QStringLiteral("is a relative date with an offset out of range");
        if (!RelativeDate::isValidUnits(r.dateUnits()))
            return QStringLiteral("is a relative date with units out of range");
    }
    return {};
}

class Parser {
public:
    Parser(QList<Token> tokens, const QVariantList &arguments)
        : m_tokens(std::move(tokens)), m_arguments(arguments) {}

    Predicate run()
    {
        Predicate p = orExpression();
        if (cur().type != Tok::End)
            fail(QStringLiteral("unexpected text after the predicate"));
        // AND and OR add levels without brackets, and %@ may bring nested lists: the
        // bracket count alone does not bound what the archive has to hold.
        if (p.nestingDepth() > Predicate::maxNestingDepth)
            throw ParseError{tooDeep(), 0};
        return p;
    }

private:
    const Token &cur() const { return m_tokens[m_index]; }
    const Token &next() const
    {
        return m_tokens[qMin(m_index + 1, int(m_tokens.size()) - 1)];
    }
    void advance()
    {
        if (m_index < m_tokens.size() - 1)
            ++m_index;
    }
    [[noreturn]] void fail(const QString &message) const
    {
        throw ParseError{message, cur().position};
    }
    bool isKeyword(const Token &t, const char *word) const
    {
        return t.type == Tok::Ident && !t.escaped
            && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char *symbol) const
    {
        return cur().type == Tok::Symbol && cur().text == QLatin1String(symbol);
    }
    void expectSymbol(const char *symbol)
    {
        if (!isSymbol(symbol))
            fail(QStringLiteral("expected '%1'").arg(QLatin1String(symbol)));
        advance();
    }

    static QString tooDeep()
    {
        return QStringLiteral("the predicate is nested deeper than %1 levels")
            .arg(Predicate::maxNestingDepth);
    }

    // Counts one level of '(', NOT or '{' while it is parsed; refuses to go deeper than a
    // predicate may be nested, before the recursion can exhaust the stack.
    class Nesting {
    public:
        explicit Nesting(Parser &parser) : m_parser(parser)
        {
            if (++m_parser.m_depth > Predicate::maxNestingDepth)
                m_parser.fail(tooDeep());
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &m_parser;
    };

    Predicate orExpression()
    {
        QList<Predicate> operands{andExpression()};
        while (isKeyword(cur(), "OR") || isSymbol("||")) {
            advance();
            operands.append(andExpression());
        }
        return Predicate::orPredicate(operands);
    }

    Predicate andExpression()
    {
        QList<Predicate> operands{notExpression()};
        while (isKeyword(cur(), "AND") || isSymbol("&&")) {
            advance();
            operands.append(notExpression());
        }
        return Predicate::andPredicate(operands);
    }

    Predicate notExpression()
    {
        if (isKeyword(cur(), "NOT") || isSymbol("!")) {
            const Nesting nesting(*this);
            advance();
            if (isSymbol("(")) {
                // "NOT (...)" is one level, as format() writes every NOT: counting the
                // bracket as well would refuse the printed form of a predicate at the limit.
                advance();
                Predicate inner = orExpression();
                expectSymbol(")");
                return Predicate::notPredicate(inner);
            }
            return Predicate::notPredicate(notExpression());
        }
        if (isSymbol("(")) {
            const Nesting nesting(*this);
            advance();
            Predicate inner = orExpression();
            expectSymbol(")");
            // A parenthesised compound stays one operand of the enclosing compound.
            return inner;
        }
        if (isKeyword(cur(), "TRUEPREDICATE")) {
            advance();
            return Predicate::truePredicate();
        }
        if (isKeyword(cur(), "FALSEPREDICATE")) {
            advance();
            return Predicate::falsePredicate();
        }
        return comparison();
    }

    Predicate comparison()
    {
        PredicateModifier modifier = PredicateModifier::Direct;
        if (isKeyword(cur(), "ANY") || isKeyword(cur(), "SOME"))
            modifier = PredicateModifier::Any;
        else if (isKeyword(cur(), "ALL"))
            modifier = PredicateModifier::All;
        else if (isKeyword(cur(), "NONE"))
            modifier = PredicateModifier::None;
        if (modifier != PredicateModifier::Direct)
            advance();
        if (cur().type == Tok::End)
            fail(QStringLiteral("expected a comparison"));
        const PredicateExpression left = expression();
        const PredicateOperator op = comparisonOperator();
        const int options = comparisonOptions();
        const PredicateExpression right = expression();
        if (op == PredicateOperator::Between) {
            if (right.isKeyPath() || right.constantValue().typeId() != QMetaType::QVariantList
                || right.constantValue().toList().size() != 2)
                throw ParseError{QStringLiteral("BETWEEN needs a list of two bounds"),
                                 m_tokens[m_index - 1].position};
        }
        return Predicate::comparison(left, op, right, modifier, options);
    }

    PredicateOperator comparisonOperator()
    {
        const Token t = cur();
        if (t.type == Tok::Symbol) {
            static const QHash<QString, PredicateOperator> symbols = {
                {QStringLiteral("=="), PredicateOperator::Equal},
                {QStringLiteral("="), PredicateOperator::Equal},
                {QStringLiteral("!="), PredicateOperator::NotEqual},
                {QStringLiteral("<>"), PredicateOperator::NotEqual},
                {QStringLiteral("<"), PredicateOperator::Less},
                {QStringLiteral("<="), PredicateOperator::LessOrEqual},
                {QStringLiteral("=<"), PredicateOperator::LessOrEqual},
                {QStringLiteral(">"), PredicateOperator::Greater},
                {QStringLiteral(">="), PredicateOperator::GreaterOrEqual},
                {QStringLiteral("=>"), PredicateOperator::GreaterOrEqual}};
            if (symbols.contains(t.text)) {
                advance();
                return symbols.value(t.text);
            }
        }
        static const QList<QPair<const char *, PredicateOperator>> words = {
            {"BETWEEN", PredicateOperator::Between}, {"IN", PredicateOperator::In},
            {"CONTAINS", PredicateOperator::Contains},
            {"BEGINSWITH", PredicateOperator::BeginsWith},
            {"ENDSWITH", PredicateOperator::EndsWith}, {"LIKE", PredicateOperator::Like}};
        for (const auto &word : words) {
            if (isKeyword(t, word.first)) {
                advance();
                return word.second;
            }
        }
        if (isKeyword(t, "MATCHES"))
            fail(QStringLiteral("the operator MATCHES is not supported"));
        fail(QStringLiteral("expected a comparison operator"));
    }

    int comparisonOptions()
    {
        if (!isSymbol("["))
            return 0;
        advance();
        if (cur().type != Tok::Ident || cur().escaped)
            fail(QStringLiteral("expected options such as [c] or [cd]"));
        int options = 0;
        for (QChar c : cur().text) {
            if (c == QLatin1Char('c'))
                options |= CaseInsensitive;
            else if (c == QLatin1Char('d'))
                options |= DiacriticInsensitive;
            else if (c != QLatin1Char('n'))
                fail(QStringLiteral("unknown comparison option '%1'").arg(c));
        }
        advance();
        expectSymbol("]");
        return options;
    }

    QVariant nextArgument()
    {
        if (m_argument >= m_arguments.size())
            fail(QStringLiteral("the format needs more than the %1 argument(s) given")
                     .arg(m_arguments.size()));
        return m_arguments[m_argument++];
    }

    QString stringArgument(const char *what)
    {
        const Token t = cur();
        advance();
        if (t.type != Tok::String)
            throw ParseError{QStringLiteral("%1 needs a quoted string").arg(QLatin1String(what)),
                             t.position};
        return t.text;
    }

    // DATE("iso"), RELATIVEDATE(offset, units), OBJECT("uri"), DATA("base64")
    QVariant literalFunction(const QString &name)
    {
        const int position = cur().position;
        advance();
        expectSymbol("(");
        QVariant value;
        if (name == QLatin1String("DATE")) {
            const QDateTime date =
                QDateTime::fromString(stringArgument("DATE"), Qt::ISODateWithMs);
            if (!date.isValid())
                throw ParseError{QStringLiteral("DATE needs an ISO 8601 date"), position};
            value = date.toUTC();
        } else if (name == QLatin1String("RELATIVEDATE")) {
            const double offset = signedNumber();
            if (!RelativeDate::isValidOffset(offset))
                fail(QStringLiteral("the RELATIVEDATE offset is out of range"));
            expectSymbol(",");
            const double units = signedNumber();
            if (!RelativeDate::isValidUnits(units))
                fail(QStringLiteral("the RELATIVEDATE units must be a whole number that "
                                    "fits 32 bits"));
            value = QVariant::fromValue(RelativeDate(offset, int(units)));
        } else if (name == QLatin1String("OBJECT")) {
            const QUrl url(stringArgument("OBJECT"), QUrl::StrictMode);
            if (!url.isValid())
                throw ParseError{QStringLiteral("OBJECT needs a record URI"), position};
            value = url;
        } else {
            value = QByteArray::fromBase64(stringArgument("DATA").toLatin1());
        }
        expectSymbol(")");
        return value;
    }

    double signedNumber()
    {
        bool negative = false;
        if (isSymbol("-")) {
            negative = true;
            advance();
        }
        const Token t = cur();
        if (t.type != Tok::Integer && t.type != Tok::Double)
            fail(QStringLiteral("expected a number"));
        const double v = t.type == Tok::Double ? t.number
                       : t.integer == std::numeric_limits<qint64>::min() ? 0x1p63
                                                                          : double(t.integer);
        advance();
        return negative ? -v : v;
    }

    QVariant listLiteral()
    {
        const Nesting nesting(*this);
        advance(); // '{'
        QVariantList items;
        if (isSymbol("}")) {
            advance();
            return items;
        }
        for (;;) {
            const PredicateExpression item = expression();
            if (item.isKeyPath())
                fail(QStringLiteral("a list may hold constants only"));
            items.append(item.constantValue());
            if (isSymbol("}")) {
                advance();
                return items;
            }
            expectSymbol(",");
        }
    }

    QString keyPathSegment()
    {
        const Token t = cur();
        if (t.type == Tok::Argument && t.text == QLatin1String("K")) {
            advance();
            const QVariant arg = nextArgument();
            const QString path = arg.toString();
            if (arg.typeId() != QMetaType::QString || path.isEmpty()
                || path.split(QLatin1Char('.')).contains(QString()))
                throw ParseError{QStringLiteral("%K needs a key path string"), t.position};
            return path;
        }
        if (t.type != Tok::Ident)
            fail(QStringLiteral("expected a key"));
        if (!t.escaped && reservedWords().contains(t.text.toUpper()))
            fail(QStringLiteral("'%1' is a keyword here; write #%1 for a key").arg(t.text));
        advance();
        return t.text;
    }

    PredicateExpression expression()
    {
        const Token t = cur();
        if (t.type == Tok::String) {
            advance();
            return PredicateExpression::constant(t.text);
        }
        if (t.type == Tok::Integer || t.type == Tok::Double
            || (isSymbol("-") && (next().type == Tok::Integer || next().type == Tok::Double))) {
            const bool negative = isSymbol("-");
            if (negative)
                advance();
            const Token n = cur();
            constexpr qint64 minimum = std::numeric_limits<qint64>::min();
            if (n.type == Tok::Integer && n.integer == minimum && !negative)
                fail(QStringLiteral("the integer 9223372036854775808 is out of range"));
            advance();
            if (n.type == Tok::Double)
                return PredicateExpression::constant(negative ? -n.number : n.number);
            // 2^63 arrives as the minimum already, and -2^63 is that same value.
            return PredicateExpression::constant(negative && n.integer != minimum ? -n.integer
                                                                                 : n.integer);
        }
        if (isSymbol("{"))
            return PredicateExpression::constant(listLiteral());
        if (t.type == Tok::Argument && t.text != QLatin1String("K")) {
            advance();
            const QVariant arg = nextArgument();
            if (t.text == QLatin1String("@")) {
                if (const QString problem = constantProblem(arg, 0); !problem.isEmpty())
                    throw ParseError{QStringLiteral("%@ %1").arg(problem), t.position};
                return PredicateExpression::constant(arg);
            }
            bool ok = false;
            if (t.text.endsWith(QLatin1Char('f'))) {
                const double d = arg.toDouble(&ok);
                if (!ok || !std::isfinite(d))
                    throw ParseError{QStringLiteral("%f needs a finite number"), t.position};
                return PredicateExpression::constant(d);
            }
            const std::optional<qint64> i = integerArgument(arg);
            if (!i)
                throw ParseError{QStringLiteral("%%1 needs an integer that fits 64 bits")
                                     .arg(t.text),
                                 t.position};
            return PredicateExpression::constant(*i);
        }
        if (t.type == Tok::Ident && !t.escaped) {
            const QString upper = t.text.toUpper();
            if (upper == QLatin1String("NIL") || upper == QLatin1String("NULL")) {
                advance();
                return PredicateExpression::constant(QVariant());
            }
            if (upper == QLatin1String("YES") || upper == QLatin1String("TRUE")) {
                advance();
                return PredicateExpression::constant(true);
            }
            if (upper == QLatin1String("NO") || upper == QLatin1String("FALSE")) {
                advance();
                return PredicateExpression::constant(false);
            }
            if (upper == QLatin1String("SELF")) {
                advance();
                if (isSymbol("."))
                    advance();
                else
                    return PredicateExpression::keyPath(QStringLiteral("SELF"));
            } else if ((upper == QLatin1String("DATE") || upper == QLatin1String("RELATIVEDATE")
                        || upper == QLatin1String("OBJECT") || upper == QLatin1String("DATA"))
                       && next().type == Tok::Symbol && next().text == QLatin1String("(")) {
                return PredicateExpression::constant(literalFunction(upper));
            }
        }
        QStringList segments{keyPathSegment()};
        while (isSymbol(".")) {
            advance();
            segments.append(keyPathSegment());
        }
        return PredicateExpression::keyPath(segments.join(QLatin1Char('.')));
    }

    QList<Token> m_tokens;
    const QVariantList &m_arguments;
    int m_index = 0;
    int m_argument = 0;
    int m_depth = 0;  // open '(', NOT and '{'
};

} // namespace

bool PredicateParser::isReservedWord(const QString &word)
{
    return reservedWords().contains(word.toUpper());
}

Result<Predicate> PredicateParser::parse(const QString &format, const QVariantList &arguments)
{
    try {
        Parser parser(PredicateLexer::tokenize(format), arguments);
        return parser.run();
    } catch (const ParseError &e) {
        return Error(QStringLiteral("predicate \"%1\": %2 at position %3")
                         .arg(format, e.message)
                         .arg(e.position));
    }
}

} // namespace tessivar
