#pragma once

#include "base/Result.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tessivar {

// One field of an export: its display name (shown on its token) and its field key path.
// As a token object it is the map {"key": display name, "value": key path}; typed text that
// names no field stays a plain string.
struct ExportField {
    QString key;
    QString value;

    QVariantMap toToken() const;
    static std::optional<ExportField> fromToken(const QVariant &token);
    friend bool operator==(const ExportField &, const ExportField &) = default;
};

// The three lists of fields the export sheet offers ("SessionFields", "LocationFields",
// "RecordingFields": property lists of the application's resources that map display names
// to key paths), in their files' order, and the look-ups of the sheet's token fields over
// them: completion, typed words, plain text or token. Read-only once loaded; GUI thread.
class ExportFieldLists {
public:
    enum List { Session, Location, Recording };

    // The lists from the application's resources.
    static Result<ExportFieldLists> load();
    // One list from a property list file (a dictionary of strings), in the file's order.
    static Result<QList<ExportField>> readList(const QString &path);

    const QList<ExportField> &list(List which) const { return m_lists[which]; }
    void setList(List which, QList<ExportField> fields) { m_lists[which] = std::move(fields); }

    // Display names beginning with `prefix` (case-sensitive): the location list, then the
    // session list, then the recording list.
    QStringList completions(const QString &prefix) const;
    // Typed text: for each word (split at single spaces) the display names it begins.
    QStringList namesForTypedText(const QString &text) const;
    // The token of a display name, or the text itself when it names no field.
    QVariant representedObject(const QString &text) const;
    // What a token field takes from an insertion: the tokens among `objects` when there are
    // any, else the display names the first (typed) object's words begin.
    QVariantList shouldAddObjects(const QVariantList &objects) const;

    // What committing typed text adds: the token of a display name typed exactly; else the
    // tokens of the display names its words begin; else the text itself, which stays plain
    // text (shown without token style, never exported). Nothing for blank text.
    QVariantList objectsForTypedText(const QString &text) const;

    // The key paths of the tokens among `objects`, in order; plain strings are skipped.
    static QStringList keyPaths(const QVariantList &objects);

    // The drag type of tokens and its content (an ordered list of {"value", "key"} maps).
    static inline const QString DragType = QStringLiteral("TokenDragDropPBoard");
    static QByteArray archiveTokens(const QVariantList &tokens);
    static QVariantList unarchiveTokens(const QByteArray &data);

private:
    // Search order of the look-ups.
    static constexpr List Order[3] = {Location, Session, Recording};
    QList<ExportField> m_lists[3];
};

} // namespace tessivar
