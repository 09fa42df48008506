/*
 * Stores and reads the URIs of the expanded sidebar groups in a caller's QSettings, under a key
 * derived from the database path. Without settings, or with an empty path, reads return nothing
 * and writes are ignored.
 */
#include "mainwindow/sidebar/SidebarExpansion.h"

#include <QCryptographicHash>
#include <QSettings>

namespace tessivar {

SidebarExpansion::SidebarExpansion(QSettings *settings, QString databasePath)
    : m_settings(settings), m_path(std::move(databasePath))
{
}

QString SidebarExpansion::key() const
{
    // A path holds slashes, which QSettings reads as groups: key by its digest instead.
    const QByteArray digest =
        QCryptographicHash::hash(m_path.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The key is "SidebarExpandedGroups/" followed by the 40 hex digits of the path's SHA-1.
    return QStringLiteral("SidebarExpandedGroups/") + QString::fromLatin1(digest);
}

bool SidebarExpansion::isStored() const
{
    return m_settings && !m_path.isEmpty() && m_settings->contains(key());
}

QStringList SidebarExpansion::expandedGroups() const
{
    if (!m_settings || m_path.isEmpty())
        return {};
    return m_settings->value(key()).toStringList();
}

void SidebarExpansion::setExpandedGroups(const QStringList &uris)
{
    if (!m_settings || m_path.isEmpty())
        return;
    m_settings->setValue(key(), uris);
}

} // namespace tessivar
