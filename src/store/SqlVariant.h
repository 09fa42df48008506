#pragma once

// How a QVariant goes into SQLite: shared by bound parameters and function results, so the
// two can never store one value differently. Inside the store only.
#include <QByteArray>
#include <QVariant>

namespace tessivar {

// Calls one of `sink`'s members for the value: null(), integer(qint64), real(double),
// blob(const QByteArray &) or text(const QByteArray &utf8). Only an invalid variant is
// nil: a null QString or QByteArray inside a valid variant is an empty value.
template <typename Sink>
void putVariant(const QVariant &value, Sink &&sink)
{
    if (!value.isValid()) {
        sink.null();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sink.integer(value.toLongLong());
        return;
    case QMetaType::Float:
    case QMetaType::Double:
        sink.real(value.toDouble());
        return;
    case QMetaType::QByteArray:
        sink.blob(value.toByteArray());
        return;
    default:
        sink.text(value.toString().toUtf8());
        return;
    }
}

} // namespace tessivar
