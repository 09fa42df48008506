#pragma once

#include "import/Tessivar2Store.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QTimeZone>

namespace tessivar {

// The sessions of a previous-version store as the import window lists them: start date,
// file code, location ("name, city") and number of recordings, oldest first. Read-only;
// the window's selection of its rows is what gets imported. GUI thread.
class Tessivar2SessionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateColumn, FilecodeColumn, LocationColumn, RecordingsColumn, ColumnCount };
    // The old session's Z_PK.
    static constexpr int PrimaryKeyRole = Qt::UserRole + 1;

    explicit Tessivar2SessionModel(QObject *parent = nullptr);

    // Dates are shown in `zone` with `locale`'s short format.
    void setDisplay(const QTimeZone &zone, const QLocale &locale);
    void setSessions(const QList<Tessivar2Store::SessionRow> &sessions);
    const QList<Tessivar2Store::SessionRow> &sessions() const { return m_rows; }
    // The old sessions' keys of `rows`, in the order given.
    QList<qint64> primaryKeys(const QList<int> &rows) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<Tessivar2Store::SessionRow> m_rows;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QLocale m_locale;
};

} // namespace tessivar
