#include "model/InitialSpeciesList.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <optional>

namespace tessivar {

namespace {

// Deeper nesting than this is no species list; the limit keeps a hostile file from
// exhausting the stack.
constexpr int kMaxNesting = 32;

QString kindOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return QStringLiteral("a dictionary");
    case QMetaType::QVariantList:
        return QStringLiteral("an array");
    case QMetaType::QString:
        return QStringLiteral("a string");
    case QMetaType::QByteArray:
        return QStringLiteral("data");
    case QMetaType::LongLong:
        return QStringLiteral("an integer");
    case QMetaType::Double:
        return QStringLiteral("a real number");
    case QMetaType::Bool:
        return QStringLiteral("a boolean");
    case QMetaType::QDateTime:
        return QStringLiteral("a date");
    default:
        return QStringLiteral("an unknown value");
    }
}

// The reader's messages end with a full stop; ours add their own.
QString withoutFinalStop(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Reads the value tree of an XML property list. Our own problems are raised through the
// stream reader, so every error carries the line and column where it was found.
class PlistParser {
public:
    explicit PlistParser(const QByteArray &bytes) : m_xml(bytes) {}

    std::optional<QVariant> parseDocument(QString *error)
    {
        std::optional<QVariant> root;
        if (!m_xml.readNextStartElement()) {
            if (!m_xml.hasError())
                m_xml.raiseError(QStringLiteral("no XML element found"));
        } else if (m_xml.name() != QLatin1String("plist")) {
            m_xml.raiseError(QStringLiteral("the document element is <%1>, not <plist>")
                                 .arg(m_xml.name()));
        } else if (!m_xml.readNextStartElement()) {
            if (!m_xml.hasError())
                m_xml.raiseError(QStringLiteral("<plist> holds no value"));
        } else {
            root = parseValue(0);
            if (root && m_xml.readNextStartElement())
                m_xml.raiseError(QStringLiteral("<plist> holds more than one value"));
            // Read to the end so that a cut-off or trailing part is noticed too.
            while (!m_xml.atEnd() && !m_xml.hasError())
                m_xml.readNext();
        }
        if (m_xml.hasError()) {
            *error = QStringLiteral("line %1, column %2: %3")
                         .arg(m_xml.lineNumber())
                         .arg(m_xml.columnNumber())
                         .arg(withoutFinalStop(m_xml.errorString()));
            return std::nullopt;
        }
        return root;
    }

private:
    // Called at the start element of a value; returns at its end element.
    std::optional<QVariant> parseValue(int depth)
    {
        if (depth > kMaxNesting)
            return fail(QStringLiteral("values are nested too deeply"));
        const QString name = m_xml.name().toString();
        if (name == QLatin1String("dict"))
            return parseDict(depth);
        if (name == QLatin1String("array"))
            return parseArray(depth);

        const QString text = readText();
        if (m_xml.hasError())
            return std::nullopt;
        if (name == QLatin1String("string"))
            return QVariant(text);
        if (name == QLatin1String("true") || name == QLatin1String("false"))
            return QVariant(name == QLatin1String("true"));
        if (name == QLatin1String("data")) {
            QByteArray base64 = text.toLatin1();
            base64.removeIf([](char c) { return QChar::isSpace(uchar(c)); });
            auto decoded = QByteArray::fromBase64Encoding(
                base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return fail(QStringLiteral("<data> does not hold valid base64"));
            return QVariant(*decoded);
        }
        if (name == QLatin1String("integer")) {
            bool ok = false;
            const qint64 value = text.trimmed().toLongLong(&ok);
            if (!ok)
                return fail(QStringLiteral("\"%1\" is not an integer").arg(text));
            return QVariant(value);
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            if (!ok)
                return fail(QStringLiteral("\"%1\" is not a real number").arg(text));
            return QVariant(value);
        }
        if (name == QLatin1String("date")) {
            const QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            if (!value.isValid())
                return fail(QStringLiteral("\"%1\" is not a date").arg(text));
            return QVariant(value.toUTC());
        }
        return fail(QStringLiteral("unknown element <%1>").arg(name));
    }

    std::optional<QVariant> parseDict(int depth)
    {
        QVariantMap map;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("key"))
                return fail(QStringLiteral("<dict> holds <%1> where a <key> belongs")
                                .arg(m_xml.name()));
            const QString key = readText();
            if (m_xml.hasError())
                return std::nullopt;
            if (!m_xml.readNextStartElement())
                return fail(QStringLiteral("key \"%1\" has no value").arg(key));
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            if (map.contains(key))
                return fail(QStringLiteral("key \"%1\" appears twice").arg(key));
            map.insert(key, *value);
        }
        if (m_xml.hasError())
            return std::nullopt;
        return QVariant(map);
    }

    std::optional<QVariant> parseArray(int depth)
    {
        QVariantList list;
        while (m_xml.readNextStartElement()) {
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        if (m_xml.hasError())
            return std::nullopt;
        return QVariant(list);
    }

    QString readText() { return m_xml.readElementText(); }

    std::nullopt_t fail(const QString &problem)
    {
        if (!m_xml.hasError())
            m_xml.raiseError(problem);
        return std::nullopt;
    }

    QXmlStreamReader m_xml;
};

bool isColourName(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    return pattern.match(text).hasMatch();
}

QString entryLabel(int index, const QVariantMap &map)
{
    const QVariant abbrev = map.value(QStringLiteral("abbrev"));
    if (abbrev.typeId() == QMetaType::QString && !abbrev.toString().isEmpty())
        return QStringLiteral("entry %1 (\"%2\")").arg(index + 1).arg(abbrev.toString());
    return QStringLiteral("entry %1").arg(index + 1);
}

// Keeps the taxon keys of one dictionary, checking that each holds the kind of value its
// attribute takes. Other keys are ignored.
Result<InitialSpeciesEntry> entryFromMap(const QVariantMap &map, int index,
                                         const QString &fileName)
{
    InitialSpeciesEntry entry;
    const QStringList &colours = InitialSpeciesList::colorKeys();
    for (const QString &key : InitialSpeciesList::taxonKeys()) {
        const auto it = map.constFind(key);
        if (it == map.constEnd())
            continue;
        const QVariant &value = *it;
        const auto problem = [&](const QString &what) {
            return Error(QStringLiteral("The species list \"%1\": %2: \"%3\" %4.")
                             .arg(fileName, entryLabel(index, map), key, what));
        };
        if (colours.contains(key)) {
            if (value.typeId() == QMetaType::QByteArray) {
                entry.values.insert(key, value);
            } else if (value.typeId() == QMetaType::QString) {
                const QString name = value.toString().trimmed();
                if (name.isEmpty())
                    continue;  // no colour given: the attribute stays empty
                if (!isColourName(name))
                    return problem(QStringLiteral("is \"%1\", not a colour written "
                                                  "\"#rrggbb\"")
                                       .arg(value.toString()));
                entry.values.insert(key, name.toLatin1());
            } else {
                return problem(QStringLiteral("is %1, not a colour").arg(kindOf(value)));
            }
        } else if (value.typeId() == QMetaType::QString) {
            entry.values.insert(key, value);
        } else {
            return problem(QStringLiteral("is %1, not a string").arg(kindOf(value)));
        }
    }
    return entry;
}

} // namespace

QString InitialSpeciesEntry::idStep(int level) const
{
    if (level < 1 || level > 4)
        return QString();
    return text(QStringLiteral("IDStep%1").arg(level));
}

int InitialSpeciesEntry::depth() const
{
    for (int level = 4; level >= 1; --level)
        if (!idStep(level).isEmpty())
            return level;
    return 0;
}

QString InitialSpeciesEntry::parentAbbrev() const
{
    for (int level = 4; level >= 2; --level)
        if (!idStep(level).isEmpty())
            return idStep(level - 1);
    return QString();
}

const QStringList &InitialSpeciesList::taxonKeys()
{
    static const QStringList keys{
        QStringLiteral("abbrev"),       QStringLiteral("name"),
        QStringLiteral("genus"),        QStringLiteral("species"),
        QStringLiteral("group"),        QStringLiteral("IDStep1"),
        QStringLiteral("IDStep2"),      QStringLiteral("IDStep3"),
        QStringLiteral("IDStep4"),      QStringLiteral("speciesColor"),
        QStringLiteral("genusColor"),   QStringLiteral("groupColor")};
    return keys;
}

const QStringList &InitialSpeciesList::colorKeys()
{
    static const QStringList keys{QStringLiteral("speciesColor"),
                                  QStringLiteral("genusColor"),
                                  QStringLiteral("groupColor")};
    return keys;
}

QString InitialSpeciesList::builtInPath()
{
    return QStringLiteral(":/InitialSpecies2.plist");
}

Result<InitialSpeciesList> InitialSpeciesList::readFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        return Error(QStringLiteral("Cannot read a species list: no file was named."));
    if (!info.exists())
        return Error(QStringLiteral("Cannot read the species list \"%1\": the file does not "
                                    "exist.")
                         .arg(path));
    if (info.isDir())
        return Error(QStringLiteral("Cannot read the species list \"%1\": it is a folder.")
                         .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(QStringLiteral("Cannot read the species list \"%1\": %2.")
                         .arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error(QStringLiteral("Cannot read the species list \"%1\": %2.")
                         .arg(path, file.errorString()));
    return parse(bytes, path);
}

Result<InitialSpeciesList> InitialSpeciesList::parse(const QByteArray &bytes,
                                                     const QString &fileName)
{
    if (bytes.trimmed().isEmpty())
        return Error(QStringLiteral("The species list \"%1\" is empty.").arg(fileName));
    if (bytes.startsWith("bplist"))
        return Error(QStringLiteral("The species list \"%1\" is a binary property list; only "
                                    "XML property lists can be read.")
                         .arg(fileName));

    QString problem;
    PlistParser parser(bytes);
    const std::optional<QVariant> root = parser.parseDocument(&problem);
    if (!root)
        return Error(QStringLiteral("The species list \"%1\" is not a readable property "
                                    "list: %2.")
                         .arg(fileName, problem));
    if (root->typeId() != QMetaType::QVariantList)
        return Error(QStringLiteral("The species list \"%1\" does not hold an array of taxa: "
                                    "its top level is %2.")
                         .arg(fileName, kindOf(*root)));

    InitialSpeciesList list;
    list.m_fileName = fileName;
    const QVariantList items = root->toList();
    list.m_entries.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        const QVariant &item = items.at(i);
        if (item.typeId() != QMetaType::QVariantMap)
            return Error(QStringLiteral("The species list \"%1\": entry %2 is %3, not a "
                                        "dictionary.")
                             .arg(fileName)
                             .arg(i + 1)
                             .arg(kindOf(item)));
        auto entry = entryFromMap(item.toMap(), i, fileName);
        if (!entry)
            return entry.error();
        list.m_entries.append(std::move(*entry));
    }
    return list;
}

Result<InitialSpeciesList> InitialSpeciesList::load(const QString &userPath,
                                                    const QString &fallbackPath,
                                                    QString *fallbackReason)
{
    if (!userPath.isEmpty()) {
        auto user = readFile(userPath);
        if (user)
            return user;
        if (fallbackReason)
            *fallbackReason = user.errorMessage();
    }
    return readFile(fallbackPath);
}

const InitialSpeciesEntry *InitialSpeciesList::find(const QString &abbrev) const
{
    for (const auto &entry : m_entries)
        if (entry.abbrev() == abbrev)
            return &entry;
    return nullptr;
}

Status InitialSpeciesList::checkConsistency() const
{
    QStringList problems;
    QHash<QString, int> uses;
    for (const auto &entry : m_entries)
        ++uses[entry.abbrev()];

    for (int i = 0; i < m_entries.size(); ++i) {
        const InitialSpeciesEntry &entry = m_entries.at(i);
        const QString label = entryLabel(i, entry.values);
        const QString abbrev = entry.abbrev();
        if (abbrev.isEmpty()) {
            problems << QStringLiteral("%1 has no abbreviation").arg(label);
            continue;
        }
        const int depth = entry.depth();
        if (depth == 0) {
            problems << QStringLiteral("%1 has no identification step").arg(label);
            continue;
        }
        for (int level = 1; level < depth; ++level)
            if (entry.idStep(level).isEmpty())
                problems << QStringLiteral("%1 lacks IDStep%2").arg(label).arg(level);
        if (entry.idStep(depth) != abbrev)
            problems << QStringLiteral("%1 ends its path with \"%2\", not its own "
                                       "abbreviation")
                            .arg(label, entry.idStep(depth));
        if (depth < 2)
            continue;
        const QString parentAbbrev = entry.parentAbbrev();
        const int matches = uses.value(parentAbbrev);
        if (matches == 0) {
            problems << QStringLiteral("%1 names the parent \"%2\", which no entry has")
                            .arg(label, parentAbbrev);
            continue;
        }
        if (matches > 1)
            continue;  // reported once below, as a duplicate abbreviation
        const InitialSpeciesEntry *parent = find(parentAbbrev);
        bool continuesPath = parent->depth() == depth - 1;
        for (int level = 1; continuesPath && level < depth; ++level)
            continuesPath = parent->idStep(level) == entry.idStep(level);
        if (!continuesPath)
            problems << QStringLiteral("%1 does not continue the path of its parent \"%2\"")
                            .arg(label, parentAbbrev);
    }
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        if (it.value() > 1 && !it.key().isEmpty())
            problems << QStringLiteral("the abbreviation \"%1\" is used by %2 entries")
                            .arg(it.key())
                            .arg(it.value());

    if (problems.isEmpty())
        return {};
    return Error(QStringLiteral("The species list \"%1\" is inconsistent: %2.")
                     .arg(m_fileName, problems.join(QStringLiteral("; "))));
}

} // namespace tessivar
