#include "base/Archive.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <QUrl>
#include <QVariantMap>
#include <QtEndian>

#include <cstring>

namespace tessivar::Archive {

namespace {

const char magic[4] = {'T', 'V', 'A', 'R'};
constexpr int headerSize = 6;   // magic + quint16 version

enum Tag : quint8 {
    TagNil = 0,
    TagFalse = 1,
    TagTrue = 2,
    TagInt = 3,       // qint64
    TagUInt = 4,      // quint64, only for values above the qint64 range
    TagFloat = 5,     // IEEE single bits
    TagDouble = 6,    // IEEE double bits
    TagString = 7,    // UTF-8
    TagBytes = 8,
    TagDateTime = 9,  // UTC milliseconds since 1970
    TagNilDateTime = 10,
    TagDate = 11,     // Julian day
    TagNilDate = 12,
    TagTime = 13,     // milliseconds since midnight
    TagNilTime = 14,
    TagUrl = 15,      // encoded form, UTF-8
    TagList = 16,     // count, then items
    TagMap = 17,      // count, then key (UTF-8) and value pairs in key order
};

QString described(const QString &what)
{
    return what.isEmpty() ? QStringLiteral("archived data") : what;
}

class Writer {
public:
    QByteArray out;
    QString badType;

    void u8(quint8 v) { out.append(char(v)); }
    void u32(quint32 v)
    {
        char b[4];
        qToBigEndian(v, b);
        out.append(b, 4);
    }
    void u64(quint64 v)
    {
        char b[8];
        qToBigEndian(v, b);
        out.append(b, 8);
    }
    void bytes(const QByteArray &b)
    {
        u32(quint32(b.size()));
        out.append(b);
    }

    bool value(const QVariant &v, int depth)
    {
        if (depth > maxDepth) {
            badType = QStringLiteral("nesting deeper than %1 levels").arg(maxDepth);
            return false;
        }
        if (!v.isValid()) {
            u8(TagNil);
            return true;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            u8(v.toBool() ? TagTrue : TagFalse);
            return true;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
            u8(TagInt);
            u64(quint64(v.toLongLong()));
            return true;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const quint64 x = v.toULongLong();
            if (x > quint64(std::numeric_limits<qint64>::max())) {
                u8(TagUInt);
                u64(x);
            } else {
                u8(TagInt);
                u64(x);
            }
            return true;
        }
        case QMetaType::Float: {
            const float f = v.toFloat();
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            u8(TagFloat);
            u32(bits);
            return true;
        }
        case QMetaType::Double: {
            const double d = v.toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            u8(TagDouble);
            u64(bits);
            return true;
        }
        case QMetaType::QString:
            u8(TagString);
            bytes(v.toString().toUtf8());
            return true;
        case QMetaType::QByteArray:
            u8(TagBytes);
            bytes(v.toByteArray());
            return true;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid()) {
                u8(TagNilDateTime);
            } else {
                u8(TagDateTime);
                u64(quint64(dt.toMSecsSinceEpoch()));
            }
            return true;
        }
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            if (!d.isValid()) {
                u8(TagNilDate);
            } else {
                u8(TagDate);
                u64(quint64(d.toJulianDay()));
            }
            return true;
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            if (!t.isValid()) {
                u8(TagNilTime);
            } else {
                u8(TagTime);
                u32(quint32(t.msecsSinceStartOfDay()));
            }
            return true;
        }
        case QMetaType::QUrl:
            u8(TagUrl);
            bytes(v.toUrl().toEncoded());
            return true;
        case QMetaType::QStringList: {
            const QStringList list = v.toStringList();
            u8(TagList);
            u32(quint32(list.size()));
            for (const auto &s : list) {
                u8(TagString);
                bytes(s.toUtf8());
            }
            return true;
        }
        case QMetaType::QVariantList: {
            const QVariantList list = v.toList();
            u8(TagList);
            u32(quint32(list.size()));
            for (const auto &item : list)
                if (!value(item, depth + 1))
                    return false;
            return true;
        }
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            const QVariantMap map = v.toMap();  // sorted keys: equal maps give equal bytes
            u8(TagMap);
            u32(quint32(map.size()));
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                bytes(it.key().toUtf8());
                if (!value(it.value(), depth + 1))
                    return false;
            }
            return true;
        }
        default:
            badType = QString::fromLatin1(v.metaType().name());
            return false;
        }
    }
};

class Reader {
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    QString problem;
    qsizetype pos = headerSize;

    bool atEnd() const { return pos == m_data.size(); }

    bool need(qsizetype n)
    {
        if (m_data.size() - pos < n) {
            problem = QStringLiteral("the data ends early (truncated at byte %1)").arg(pos);
            return false;
        }
        return true;
    }
    bool u8(quint8 &v)
    {
        if (!need(1))
            return false;
        v = quint8(m_data[pos++]);
        return true;
    }
    bool u32(quint32 &v)
    {
        if (!need(4))
            return false;
        v = qFromBigEndian<quint32>(m_data.constData() + pos);
        pos += 4;
        return true;
    }
    bool u64(quint64 &v)
    {
        if (!need(8))
            return false;
        v = qFromBigEndian<quint64>(m_data.constData() + pos);
        pos += 8;
        return true;
    }
    bool bytes(QByteArray &b)
    {
        quint32 n;
        if (!u32(n) || !need(qsizetype(n)))
            return false;
        b = m_data.mid(pos, n);
        pos += n;
        return true;
    }
    bool string(QString &s)
    {
        QByteArray b;
        if (!bytes(b))
            return false;
        s = QString::fromUtf8(b);
        return true;
    }
    bool count(quint32 &n)
    {
        // Every element takes at least one byte; a larger count can only be damage.
        if (!u32(n))
            return false;
        if (qsizetype(n) > m_data.size() - pos) {
            problem = QStringLiteral("an element count at byte %1 exceeds the data").arg(pos - 4);
            return false;
        }
        return true;
    }

    bool value(QVariant &v, int depth)
    {
        if (depth > maxDepth) {
            problem = QStringLiteral("the data is nested too deeply");
            return false;
        }
        quint8 tag;
        if (!u8(tag))
            return false;
        switch (tag) {
        case TagNil:
            v = QVariant();
            return true;
        case TagFalse:
        case TagTrue:
            v = QVariant(tag == TagTrue);
            return true;
        case TagInt: {
            quint64 x;
            if (!u64(x))
                return false;
            v = QVariant(qint64(x));
            return true;
        }
        case TagUInt: {
            quint64 x;
            if (!u64(x))
                return false;
            v = QVariant(x);
            return true;
        }
        case TagFloat: {
            quint32 bits;
            if (!u32(bits))
                return false;
            float f;
            std::memcpy(&f, &bits, 4);
            v = QVariant(f);
            return true;
        }
        case TagDouble: {
            quint64 bits;
            if (!u64(bits))
                return false;
            double d;
            std::memcpy(&d, &bits, 8);
            v = QVariant(d);
            return true;
        }
        case TagString: {
            QString s;
            if (!string(s))
                return false;
            v = QVariant(s);
            return true;
        }
        case TagBytes: {
            QByteArray b;
            if (!bytes(b))
                return false;
            v = QVariant(b);
            return true;
        }
        case TagDateTime: {
            quint64 ms;
            if (!u64(ms))
                return false;
            v = QVariant(QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc()));
            return true;
        }
        case TagNilDateTime:
            v = QVariant(QDateTime());
            return true;
        case TagDate: {
            quint64 jd;
            if (!u64(jd))
                return false;
            v = QVariant(QDate::fromJulianDay(qint64(jd)));
            return true;
        }
        case TagNilDate:
            v = QVariant(QDate());
            return true;
        case TagTime: {
            quint32 ms;
            if (!u32(ms))
                return false;
            v = QVariant(QTime::fromMSecsSinceStartOfDay(int(ms)));
            return true;
        }
        case TagNilTime:
            v = QVariant(QTime());
            return true;
        case TagUrl: {
            QByteArray b;
            if (!bytes(b))
                return false;
            v = QVariant(QUrl::fromEncoded(b));
            return true;
        }
        case TagList: {
            quint32 n;
            if (!count(n))
                return false;
            QVariantList list;
            list.reserve(n);
            for (quint32 i = 0; i < n; ++i) {
                QVariant item;
                if (!value(item, depth + 1))
                    return false;
                list.append(item);
            }
            v = QVariant(list);
            return true;
        }
        case TagMap: {
            quint32 n;
            if (!count(n))
                return false;
            QVariantMap map;
            for (quint32 i = 0; i < n; ++i) {
                QString key;
                QVariant item;
                if (!string(key) || !value(item, depth + 1))
                    return false;
                map.insert(key, item);
            }
            v = QVariant(map);
            return true;
        }
        default:
            problem = QStringLiteral("unknown value tag %1 at byte %2").arg(tag).arg(pos - 1);
            return false;
        }
    }

private:
    const QByteArray &m_data;
};

} // namespace

bool isArchive(const QByteArray &bytes)
{
    return bytes.size() >= headerSize && std::memcmp(bytes.constData(), magic, 4) == 0;
}

Result<QByteArray> archive(const QVariant &value, const QString &what)
{
    Writer w;
    w.out.append(magic, 4);
    w.out.append(char(formatVersion >> 8));
    w.out.append(char(formatVersion & 0xff));
    if (!w.value(value, 0))
        return Error(QStringLiteral("Cannot archive %1: unsupported value (%2).")
                         .arg(described(what), w.badType));
    return w.out;
}

Result<QVariant> unarchive(const QByteArray &bytes, const QString &what)
{
    if (bytes.isEmpty())
        return Error(QStringLiteral("Cannot read %1: it is empty.").arg(described(what)));
    if (!isArchive(bytes))
        return Error(QStringLiteral("Cannot read %1: it is not in the archive format.")
                         .arg(described(what)));
    const quint16 version = qFromBigEndian<quint16>(bytes.constData() + 4);
    if (version == 0 || version > formatVersion)
        return Error(QStringLiteral("Cannot read %1: archive format version %2 is newer than "
                                    "this program reads (%3).")
                         .arg(described(what))
                         .arg(version)
                         .arg(formatVersion));
    Reader r(bytes);
    QVariant v;
    if (!r.value(v, 0))
        return Error(QStringLiteral("Cannot read %1: %2.").arg(described(what), r.problem));
    if (!r.atEnd())
        return Error(QStringLiteral("Cannot read %1: unexpected bytes after the value at byte %2.")
                         .arg(described(what))
                         .arg(r.pos));
    return v;
}

} // namespace tessivar::Archive
