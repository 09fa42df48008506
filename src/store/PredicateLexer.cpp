#include "store/PredicateLexer.h"

#include "store/Predicate.h"

#include <QSet>
#include <QStringList>

#include <cmath>
#include <limits>

namespace tessivar {

namespace {

using Tok = PredicateLexer::Tok;
using Token = PredicateLexer::Token;
using ParseError = PredicateLexer::SyntaxError;

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@');
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

class Lexer {
public:
    explicit Lexer(const QString &text) : m_text(text) {}

    QList<Token> run()
    {
        QList<Token> tokens;
        for (;;) {
            skipSpace();
            Token t;
            t.position = m_pos;
            if (m_pos >= m_text.size()) {
                tokens.append(t);
                return tokens;
            }
            const QChar c = m_text[m_pos];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                t = string(c);
            else if (c.isDigit() || (c == QLatin1Char('.') && peek(1).isDigit()))
                t = number();
            else if (c == QLatin1Char('#') || isIdentStart(c))
                t = identifier();
            else if (c == QLatin1Char('%'))
                t = argument();
            else
                t = symbol();
            t.position = tokens.isEmpty() && t.position == 0 ? 0 : t.position;
            tokens.append(t);
        }
    }

private:
    QChar peek(int ahead) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : QChar();
    }
    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    [[noreturn]] void fail(const QString &message, int position) const
    {
        throw ParseError{message, position};
    }

    Token string(QChar quote)
    {
        Token t;
        t.type = Tok::String;
        t.position = m_pos++;
        while (m_pos < m_text.size() && m_text[m_pos] != quote) {
            QChar c = m_text[m_pos++];
            if (c != QLatin1Char('\\')) {
                t.text += c;
                continue;
            }
            if (m_pos >= m_text.size())
                break;
            c = m_text[m_pos++];
            switch (c.unicode()) {
            case 'n': t.text += QLatin1Char('\n'); break;
            case 'r': t.text += QLatin1Char('\r'); break;
            case 't': t.text += QLatin1Char('\t'); break;
            case 'u': {
                bool ok = false;
                const uint code = m_text.mid(m_pos, 4).toUInt(&ok, 16);
                if (!ok || m_text.mid(m_pos, 4).size() != 4)
                    fail(QStringLiteral("bad \\u escape in string"), m_pos - 2);
                t.text += QChar(char16_t(code));
                m_pos += 4;
                break;
            }
            default: t.text += c;
            }
        }
        if (m_pos >= m_text.size())
            fail(QStringLiteral("unterminated string"), t.position);
        ++m_pos;
        // The store could not keep such text as it is, and SQL would compare another.
        if (PredicateExpression::hasUnpairedSurrogate(t.text))
            fail(QStringLiteral("string with an unpaired UTF-16 surrogate"), t.position);
        return t;
    }

    Token number()
    {
        Token t;
        t.position = m_pos;
        const int start = m_pos;
        if (peek(0) == QLatin1Char('0')
            && (peek(1) == QLatin1Char('x') || peek(1) == QLatin1Char('X'))) {
            m_pos += 2;
            while (m_pos < m_text.size() && isIdentChar(m_text[m_pos]))
                ++m_pos;
            bool ok = false;
            t.integer = m_text.mid(start + 2, m_pos - start - 2).toLongLong(&ok, 16);
            if (!ok)
                fail(QStringLiteral("bad hexadecimal number"), start);
            t.type = Tok::Integer;
            return t;
        }
        bool isDouble = false;
        while (m_pos < m_text.size() && m_text[m_pos].isDigit())
            ++m_pos;
        if (peek(0) == QLatin1Char('.') && peek(1) != QLatin1Char('.')) {
            isDouble = true;
            ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                ++m_pos;
        }
        if (peek(0) == QLatin1Char('e') || peek(0) == QLatin1Char('E')) {
            int p = 1;
            if (peek(p) == QLatin1Char('+') || peek(p) == QLatin1Char('-'))
                ++p;
            if (peek(p).isDigit()) {
                isDouble = true;
                m_pos += p;
                while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                    ++m_pos;
            }
        }
        if (m_pos < m_text.size() && isIdentChar(m_text[m_pos]))
            fail(QStringLiteral("bad number"), start);
        const QString text = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (!isDouble) {
            // 2^63 is kept as the integer minimum: it is only valid after a minus sign,
            // which the parser checks. Anything larger would lose digits as a double.
            const qulonglong magnitude = text.toULongLong(&ok);
            constexpr qulonglong limit = qulonglong(std::numeric_limits<qint64>::max()) + 1;
            if (!ok || magnitude > limit)
                fail(QStringLiteral("the integer %1 is out of range").arg(text), start);
            t.type = Tok::Integer;
            t.integer = magnitude == limit ? std::numeric_limits<qint64>::min()
                                           : qint64(magnitude);
            return t;
        }
        t.number = text.toDouble(&ok);
        t.type = Tok::Double;
        if (!ok || !std::isfinite(t.number))
            fail(QStringLiteral("the number %1 is out of range").arg(text), start);
        return t;
    }

    Token identifier()
    {
        Token t;
        t.type = Tok::Ident;
        t.position = m_pos;
        if (m_text[m_pos] == QLatin1Char('#')) {
            t.escaped = true;
            ++m_pos;
            if (m_pos >= m_text.size() || !isIdentStart(m_text[m_pos]))
                fail(QStringLiteral("'#' must precede a name"), t.position);
        }
        const int start = m_pos++;
        while (m_pos < m_text.size() && isIdentChar(m_text[m_pos]))
            ++m_pos;
        t.text = m_text.mid(start, m_pos - start);
        if (t.text == QLatin1String("@"))
            fail(QStringLiteral("'@' must precede a name"), start);
        return t;
    }

    Token argument()
    {
        Token t;
        t.type = Tok::Argument;
        t.position = m_pos++;
        QString specifier;
        while (m_pos < m_text.size()
               && (m_text[m_pos] == QLatin1Char('l') || m_text[m_pos] == QLatin1Char('q')))
            specifier += m_text[m_pos++];
        if (m_pos >= m_text.size())
            fail(QStringLiteral("incomplete format specifier"), t.position);
        specifier += m_text[m_pos++];
        static const QSet<QString> known = {
            QStringLiteral("@"), QStringLiteral("K"), QStringLiteral("d"), QStringLiteral("i"),
            QStringLiteral("u"), QStringLiteral("ld"), QStringLiteral("li"), QStringLiteral("lu"),
            QStringLiteral("lld"), QStringLiteral("lli"), QStringLiteral("llu"),
            QStringLiteral("qd"), QStringLiteral("qi"), QStringLiteral("qu"),
            QStringLiteral("f"), QStringLiteral("lf")};
        if (!known.contains(specifier))
            fail(QStringLiteral("unsupported format specifier '%%1'").arg(specifier), t.position);
        t.text = specifier;
        return t;
    }

    Token symbol()
    {
        Token t;
        t.type = Tok::Symbol;
        t.position = m_pos;
        static const QStringList twoChar = {
            QStringLiteral("=="), QStringLiteral("!="), QStringLiteral("<>"),
            QStringLiteral("<="), QStringLiteral("=<"), QStringLiteral(">="),
            QStringLiteral("=>"), QStringLiteral("&&"), QStringLiteral("||")};
        const QString two = m_text.mid(m_pos, 2);
        if (twoChar.contains(two)) {
            t.text = two;
            m_pos += 2;
            return t;
        }
        const QChar c = m_text[m_pos];
        if (QStringLiteral("=<>!(){},.[]-").contains(c)) {
            t.text = c;
            ++m_pos;
            return t;
        }
        fail(QStringLiteral("unexpected character '%1'").arg(c), m_pos);
    }

    const QString &m_text;
    int m_pos = 0;
};

} // namespace

QList<PredicateLexer::Token> PredicateLexer::tokenize(const QString &text)
{
    return Lexer(text).run();
}

} // namespace tessivar
