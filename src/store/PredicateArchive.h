#pragma once

#include "store/Predicate.h"

#include <QByteArray>
#include <QUrl>

namespace tessivar {

// The stored form of a group's filter: either a predicate or the URI of a record's
// identifier (location groups), in one envelope so that one call tells which it holds.
// Built on the program's archive format; relative dates are kept under the class name
// "RelativeDate" with "dateUnits" (integer) and "timeIntervalSinceNow" (32-bit float).
// Pure functions; any thread.
class ArchivedFilter {
public:
    enum class Kind { Predicate, Uri };

    static Result<QByteArray> archive(const tessivar::Predicate &predicate);
    static Result<QByteArray> archive(const QUrl &uri);
    // Malformed, truncated or foreign data gives an error naming `what` and the problem.
    static Result<ArchivedFilter> unarchive(const QByteArray &bytes, const QString &what = {});

    Kind kind() const { return m_kind; }
    bool isPredicate() const { return m_kind == Kind::Predicate; }
    bool isUri() const { return m_kind == Kind::Uri; }
    const tessivar::Predicate &predicate() const { return m_predicate; }
    const QUrl &uri() const { return m_uri; }

private:
    Kind m_kind = Kind::Predicate;
    tessivar::Predicate m_predicate;
    QUrl m_uri;
};

// Shortcuts for the common case of a predicate.
Result<QByteArray> archivePredicate(const Predicate &predicate);
// An error also when the archive holds a URI rather than a predicate.
Result<Predicate> unarchivePredicate(const QByteArray &bytes, const QString &what = {});

} // namespace tessivar
