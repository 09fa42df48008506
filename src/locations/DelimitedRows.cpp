/*
 * Splits delimited text into rows in one pass: `scan` walks the text and takes each run of
 * ordinary characters as a piece. It then handles the quote, separator or line break that stopped
 * the run, and appends a row whenever a line ends outside quotes. The three fixed readers and
 * `rowsForChoice` only choose the separator and whether a tab also separates. `chooseSeparator`
 * counts the candidates, so its result can go straight to `rowsForChoice`.
 */
#include "locations/DelimitedRows.h"

namespace tessivar::DelimitedRows {

namespace {

// `tabToo`: a tab outside quotes separates like `separator` (the tab-or-semicolon table);
// inside quotes it stays text.
Rows scan(QStringView text, QChar separator, bool tabToo)
{
    Rows rows;
    const qsizetype size = text.size();
    qsizetype at = 0;
    const auto separates = [&](QChar c) {
        return c == separator || (tabToo && c == u'\t');
    };
    while (at < size) {
        QStringList fields;
        QString field;
        bool quoted = false;
        bool rowDone = false;
        // A row ends only at the end of the text or at a line break met outside quotes; a break
        // inside quotes is copied into the field, so one row can span several lines.
        while (!rowDone) {
            const qsizetype start = at;
            while (at < size) {
                const QChar c = text[at];
                if (separates(c) || c == u'"' || isLineBreak(c))
                    break;
                ++at;
            }
            // Pieces on both sides of a quoted part join the same field: a"b"c is gathered as "a",
            // then "b" while quoted, then "c", giving abc.
            field += text.sliced(start, at - start);
            if (at >= size) {
                if (!field.isEmpty())
                    fields.append(field);
                rowDone = true;
            } else if (isLineBreak(text[at])) {
                const qsizetype runStart = at;
                while (at < size && isLineBreak(text[at]))
                    ++at;
                if (quoted) {
                    field += text.sliced(runStart, at - runStart);
                } else {
                    if (!field.isEmpty())
                        fields.append(field);
                    rowDone = true;
                }
            } else if (text[at] == u'"') {
                ++at;
                // Outside quotes a quote only opens quoting; inside, a quote followed by another
                // quote adds one literal quote, and any other quote closes the quoted part.
                if (!quoted) {
                    quoted = true;
                } else if (at < size && text[at] == u'"') {
                    field += u'"';
                    ++at;
                } else {
                    quoted = false;
                }
            } else {
                const QChar c = text[at];
                ++at;
                if (quoted) {
                    field += c;
                } else {
                    // A separator outside quotes closes the field even when it is empty, so "a;;b"
                    // gives a, an empty field and b; only a line's last field is dropped when
                    // empty.
                    fields.append(field);
                    field.clear();
                    // Where tabs separate, a tab after a separator is an empty field.
                    while (at < size && (text[at] == u' ' || (!tabToo && text[at] == u'\t')))
                        ++at;
                }
            }
        }
        if (!fields.isEmpty())
            rows.append(fields);
    }
    return rows;
}

} // namespace

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

Rows csvRowsForSemicolon(QStringView text)
{
    return scan(text, u';', false);
}

Rows csvRowsForComma(QStringView text)
{
    return scan(text, u',', false);
}

Rows csvRowsForTab(QStringView text)
{
    return scan(text, u'\t', false);
}

Choice chooseSeparator(QStringView text)
{
    // Counted outside quotes: a quoted comment full of commas must not turn a table
    // written with semicolons into a comma table.
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    qsizetype tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u',')
            ++commas;
        else if (c == u';')
            ++semicolons;
        else if (c == u'\t')
            ++tabs;
    }
    // Strict comparisons send every tie, and text holding none of the three characters, to
    // SemicolonOrTab: 4 commas and 4 tabs are read with semicolons and tabs.
    if (commas > semicolons && commas > tabs)
        return Choice::Comma;
    if (semicolons > commas && semicolons > tabs)
        return Choice::Semicolon;
    return Choice::SemicolonOrTab;
}

Rows rowsForChoice(QStringView text, Choice choice)
{
    switch (choice) {
    case Choice::Comma:
        return csvRowsForComma(text);
    case Choice::Semicolon:
        return csvRowsForSemicolon(text);
    case Choice::SemicolonOrTab:
        break;
    }
    // Only SemicolonOrTab gets here; passing true makes a tab separate exactly as ';' does.
    return scan(text, u';', true);
}

} // namespace tessivar::DelimitedRows
