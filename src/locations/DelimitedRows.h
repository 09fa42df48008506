#pragma once

#include <QChar>
#include <QList>
#include <QStringList>
#include <QStringView>

namespace tessivar {

// Splits the text of a CSV or text table into rows of fields. A field may be quoted: inside
// quotes the separator and line breaks are text and a doubled quote is one quote;
// characters before an opening and after a closing quote belong to the same field. Blanks
// and tabs right after a separator are skipped; an empty last field of a line is dropped,
// an empty field between separators stays; empty lines give no row. Line breaks are LF,
// VT, FF, CR (CR LF counts once, as any run of breaks), NEL and the Unicode line and
// paragraph separators. Stateless; any thread.
namespace DelimitedRows {

using Rows = QList<QStringList>;

Rows csvRowsForSemicolon(QStringView text);
Rows csvRowsForComma(QStringView text);
// Consecutive tabs count as one separator (the blanks skipped after one include tabs).
Rows csvRowsForTab(QStringView text);

// The separator a full list or sync table is read at: "," when commas outside quoted parts
// are strictly the most frequent of comma, semicolon and tab, else ";" when semicolons
// are; else (tabs most frequent, or a tie) tabs and semicolons both separate, which
// `rowsForChoice` reads as one.
enum class Choice { Comma, Semicolon, SemicolonOrTab };
Choice chooseSeparator(QStringView text);
Rows rowsForChoice(QStringView text, Choice choice);

bool isLineBreak(QChar c);

} // namespace DelimitedRows
} // namespace tessivar
