/*
 * Lists the taxa in TaxonTree::depthFirst order as rows and renders them into an HTML page or an
 * RTF document. The RTF bytes are written out for both the "rtf" and "doc" formats. Helper
 * functions convert between formats and file extensions. write() renders the bytes first and then
 * stores them through a QSaveFile, so the target is only replaced when committing succeeds.
 */
#include "taxa/TaxonTable.h"

#include "model/Taxon.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

namespace tessivar::TaxonTable {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TaxonTable", text);
}

// Escapes the four characters that can end text or a double-quoted attribute, for example "A&B"
// becomes "A&amp;B". All other characters pass through and reach the file as UTF-8.
QString escapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// RTF is 7-bit: backslash and braces are escaped, everything past ASCII becomes a
// Unicode control word (signed 16-bit, per UTF-16 unit) with "?" for older readers.
QByteArray escapeRtf(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

QString scientificName(const Row &row)
{
    return row.genus + QLatin1Char(' ') + row.species;
}

QStringList headers()
{
    return {tr("Abbrev"), tr("Common name"), tr("Scientific name"), tr("Group")};
}

} // namespace

Result<QList<Row>> rows(ObjectContext &context)
{
    auto walk = TaxonTree::depthFirst(context);
    if (!walk)
        return walk.error();
    QList<Row> out;
    out.reserve(walk->size());
    for (const TaxonTree::WalkEntry &entry : *walk) {
        const Taxon &t = *entry.taxon;
        // The braced values follow the member order of Row: level, abbrev, name, genus, species,
        // group.
        out.append({entry.level, t.abbrev(), t.name(), t.genus(), t.species(), t.group()});
    }
    return out;
}

QString html(const QList<Row> &rows)
{
    const QStringList head = headers();
    QString out = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
        "\"http://www.w3.org/TR/html4/strict.dtd\">\n"
        "<html lang=\"de\">\n<head>\n"
        "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\n"
        "<title>Taxa</title>\n</head>\n<body>\n<h2>Tessivar 3 Taxa</h2>\n<table>\n");
    out += QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th></tr>\n")
               .arg(escapeHtml(head[0]), escapeHtml(head[1]), escapeHtml(head[2]),
                    escapeHtml(head[3]));
    for (const Row &row : rows) {
        // Level 1 gets no indent and every deeper level adds two spaces; levels below 1 are
        // clamped to no indent. For example, level 3 gives four &nbsp;.
        const QString indent = QStringLiteral("&nbsp;&nbsp;").repeated(qMax(0, row.level - 1));
        // Genus and species are always joined by a space, even when one of them is empty.
        out += QStringLiteral("<tr><td>") + indent + escapeHtml(row.abbrev)
               + QStringLiteral("</td><td>") + escapeHtml(row.name)
               + QStringLiteral("</td><td>") + escapeHtml(row.genus) + QLatin1Char(' ')
               + escapeHtml(row.species) + QStringLiteral("</td><td>") + escapeHtml(row.group)
               + QStringLiteral("</td></tr>\n");
    }
    out += QStringLiteral("</table></body></html>   ");
    return out;
}

QByteArray rtf(const QList<Row> &rows)
{
    // Four cells of 2, 2.5, 3 and 2 inches (in twips), one table row per line.
    static const QByteArray rowStart =
        "\\trowd\\trgaph108\\trleft0\\cellx2880\\cellx6480\\cellx10800\\cellx13680\n";
    // Each row starts with the full cell definition again, and a bold row wraps every cell in "\b"
    // … "\b0" so the bold does not carry into the next cell.
    const auto tableRow = [](const QList<QByteArray> &cells, bool bold) {
        QByteArray out = rowStart;
        for (const QByteArray &cell : cells)
            out += "\\pard\\intbl " + QByteArray(bold ? "\\b " : "") + cell
                   + QByteArray(bold ? "\\b0" : "") + "\\cell\n";
        out += "\\row\n";
        return out;
    };
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
                     "{\\fonttbl{\\f0\\fswiss Helvetica;}}\n"
                     "\\f0\\fs24\n"
                     "{\\pard\\b\\fs32 Tessivar 3 Taxa\\par}\n";
    QList<QByteArray> head;
    for (const QString &title : headers())
        head << escapeRtf(title);
    out += tableRow(head, true);
    for (const Row &row : rows) {
        // Twice as many NBSP characters as levels beyond the first; escapeRtf turns each into
        // "\~".
        const QString indent = QString(QChar(0x00A0)).repeated(2 * qMax(0, row.level - 1));
        out += tableRow({escapeRtf(indent + row.abbrev), escapeRtf(row.name),
                         escapeRtf(scientificName(row)), escapeRtf(row.group)},
                        false);
    }
    out += "\\pard\\par\n}\n";
    return out;
}

QString extension(Format format)
{
    switch (format) {
    case Format::Rtf:
        return QStringLiteral("rtf");
    case Format::Word:
        return QStringLiteral("doc");
    case Format::Html:
    // The default also catches values outside the enum, which then get "html".
    default:
        return QStringLiteral("html");
    }
}

std::optional<Format> formatForFileName(const QString &fileName)
{
    // The comparison is made on the lower-cased suffix, so "Table.DOC" gives Word, while
    // "table.htm" gives no format.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("html"))
        return Format::Html;
    if (suffix == QLatin1String("rtf"))
        return Format::Rtf;
    if (suffix == QLatin1String("doc"))
        return Format::Word;
    return std::nullopt;
}

QString fileNameForFormat(const QString &fileName, Format format)
{
    const QFileInfo info(fileName);
    // The same extension replacement as the legend's: "t.html" with Rtf becomes "t.rtf".
    const QString base = info.suffix().isEmpty() ? fileName
                                                 : fileName.chopped(info.suffix().size() + 1);
    return base + QLatin1Char('.') + extension(format);
}

Status write(const QString &path, Format format, const QList<Row> &rows)
{
    // Word and Rtf both write the RTF bytes, while HTML is encoded as UTF-8 to match its meta tag.
    const QByteArray bytes = format == Format::Html ? html(rows).toUtf8() : rtf(rows);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error(tr("The taxon table “%1” cannot be written: %2.")
                         .arg(path, file.errorString()));
    // A short write and a failed commit give the same error. Without a commit, the QSaveFile
    // discards its temporary file and the target stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Error(tr("The taxon table “%1” cannot be written: %2.")
                         .arg(path, file.errorString()));
    return {};
}

} // namespace tessivar::TaxonTable
