#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "store/ObjectId.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessivar {

class Recording;

// One recording of the call-parameter plot as the reading worker needs it: where its
// call table lies and what every point of it carries. Gathered on the GUI thread.
struct CallParameterSource {
    QString tablePath;  // empty: the recording's folder is invalid, nothing to read
    QString file;       // the recording's file name
    ObjectId recording;
    // The taxon colours of the recording's first species assignment, as stored (read
    // them with ColorArchive::readColor); empty: black.
    QByteArray speciesColor;
    QByteArray genusColor;
    QByteArray groupColor;
    QString speciesCache;  // empty when the recording has none
    QString genusCache;
};

// One plotted call: its values on the two chosen columns and its recording (an index
// into the data's sources).
struct CallParameterPoint {
    float x = 0;
    float y = 0;
    int source = 0;
};

// The axis bounds of a set of points: 5 beyond the largest value, and 5 below the
// smallest unless that reaches below 0 from a positive value (then 0).
struct CallParameterBounds {
    float minX = -5;
    float maxX = 5;
    float minY = -5;
    float maxY = 5;
};

// The data of the call-parameter plot: every call of the source recordings' call tables
// with non-zero values in the two chosen columns, in reading order, with the axis bounds
// and the two exports. Made by read() on a worker from sources gathered on the GUI thread;
// a plain value afterwards, replaced whole by every update.
class CallParameterData {
public:
    using Progress = std::function<void(double share)>;

    // The X and Y choices when the window opens: "Dur" and "Efreq".
    static constexpr int DefaultX = 3;
    static constexpr int DefaultY = 5;

    // The choosable parameters: the call table's 109 columns, in column order.
    static const QStringList &parameterNames();

    // GUI thread: the sources of `recordings` in their order. A recording whose session
    // folder is invalid gets no table path. Colours come from the assignment with the
    // lowest `orderBy`.
    static QList<CallParameterSource> gather(const QList<Recording *> &recordings);

    // Any thread: reads each source's table (missing and unreadable tables give nothing,
    // logged) on `threads` threads and keeps every line with both chosen values non-zero.
    // Answers empty data when cancelled (check the token). `progress` gets the share done.
    static CallParameterData read(const QList<CallParameterSource> &sources, int xColumn,
                                  int yColumn, const CancellationToken &token = {},
                                  const Progress &progress = {}, int threads = 0);

    static CallParameterBounds boundsOf(const QList<CallParameterPoint> &points);
    // The whole data again after a zoom: both lower bounds rounded down to a multiple of 5,
    // and each range's length (from the rounded lower bound) rounded up to one.
    static CallParameterBounds zoomedOut(const CallParameterBounds &bounds);

    int xColumn() const { return m_x; }
    int yColumn() const { return m_y; }
    QString xTitle() const { return parameterNames().value(m_x); }
    QString yTitle() const { return parameterNames().value(m_y); }
    const QList<CallParameterSource> &sources() const { return m_sources; }
    const QList<CallParameterPoint> &points() const { return m_points; }
    const CallParameterBounds &bounds() const { return m_bounds; }
    bool isEmpty() const { return m_points.isEmpty(); }
    const CallParameterSource &sourceOf(const CallParameterPoint &point) const
    {
        return m_sources[point.source];
    }

    // At most two fraction digits, trailing zeros dropped, no grouping, "," or ".".
    static QString formatNumber(float value, bool decimalComma);
    // Rows for the tabular save: "file", the X and Y titles, then one row per point.
    QList<QStringList> exportArray(bool decimalComma) const;
    // The same rows as one text for the clipboard: fields joined by `separator` (",", ";"
    // or a tab), lines by a line feed, no final line feed; a field holding the separator,
    // a quote or a line break is quoted with its quotes doubled.
    QString exportString(const QString &separator, bool decimalComma) const;

private:
    QList<CallParameterSource> m_sources;
    QList<CallParameterPoint> m_points;
    CallParameterBounds m_bounds;
    int m_x = DefaultX;
    int m_y = DefaultY;
};

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::CallParameterData)
