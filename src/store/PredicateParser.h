#pragma once

#include "store/Predicate.h"

namespace tessivar {

// Reads predicate format strings into Predicate values. Recursive descent over a small token
// stream; keywords are case-insensitive and a key path segment that would read as a keyword
// is escaped with '#'. Stateless apart from one parse; any thread.
class PredicateParser {
public:
    static Result<Predicate> parse(const QString &format, const QVariantList &arguments);
    static bool isReservedWord(const QString &word);
};

} // namespace tessivar
