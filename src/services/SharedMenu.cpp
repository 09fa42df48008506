#include "services/SharedMenu.h"

namespace tessivar {

SharedMenu::SharedMenu(QString title, QObject *parent)
    : QObject(parent), m_title(std::move(title))
{
}

void SharedMenu::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void SharedMenu::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT changed();
}

void SharedMenu::setEntries(const QStringList &entries)
{
    if (m_entries == entries)
        return;
    m_entries = entries;
    Q_EMIT changed();
}

} // namespace tessivar
