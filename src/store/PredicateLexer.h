#pragma once

#include <QList>
#include <QString>

namespace tessivar {

// Splits a predicate format string into the tokens PredicateParser reads: quoted strings
// (with escapes), numbers, names ('#' escapes a keyword), format arguments and symbols.
// Internal to the store library: tokenize() throws SyntaxError, which PredicateParser turns
// into an Error. Stateless; any thread.
class PredicateLexer {
public:
    enum class Tok { End, Ident, String, Integer, Double, Symbol, Argument };

    struct Token {
        Tok type = Tok::End;
        QString text;     // identifier (without '#'), symbol, string contents, specifier
        bool escaped = false;
        qint64 integer = 0;  // the minimum stands for 2^63, valid only after '-'
        double number = 0;
        int position = 0;  // index of the token's first character in the format string
    };

    struct SyntaxError {
        QString message;
        int position;
    };

    // The tokens of `text`, always ending with one Tok::End token.
    static QList<Token> tokenize(const QString &text);
};

} // namespace tessivar
