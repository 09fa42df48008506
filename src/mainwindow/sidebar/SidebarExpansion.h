#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace tessivar {

// Which sidebar groups the user left open, per document: the groups' id URIs as text,
// kept in the settings under the database's path so that they survive a restart. Plain
// helper over a QSettings the caller owns; GUI thread.
class SidebarExpansion {
public:
    SidebarExpansion(QSettings *settings, QString databasePath);

    // Nothing stored yet for this database (a first opening).
    bool isStored() const;
    QStringList expandedGroups() const;
    void setExpandedGroups(const QStringList &uris);

private:
    QString key() const;

    QSettings *m_settings;
    QString m_path;
};

} // namespace tessivar
