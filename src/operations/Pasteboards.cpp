/*
 * Keeps the named pasteboards' URLs and typed data in memory, and holds the general pasteboard as
 * a list of types plus a provider that is called when a reader asks for data. Every write goes
 * through takeOver, which records the writer for each name and notifies the writer it replaces.
 * forgetOwner removes a writer from every name.
 */
#include "operations/Pasteboards.h"

namespace tessivar {

Pasteboards::Pasteboards(QObject *parent) : QObject(parent) {}

Pasteboards::~Pasteboards() = default;

void Pasteboards::takeOver(const QString &name, PasteboardOwner *owner)
{
    PasteboardOwner *former = m_owners.value(name);
    // A null owner removes the entry, so ownerOf then gives null for that name.
    if (owner)
        m_owners.insert(name, owner);
    else
        m_owners.remove(name);
    // A writer that writes again is not notified. The former owner is told only after the new
    // owner is recorded.
    if (former && former != owner)
        former->pasteboardChangedOwner(name);
}

bool Pasteboards::writeUrls(const QString &name, const QList<QUrl> &urls, PasteboardOwner *owner)
{
    Named &board = m_named[name];
    board.urls = urls;
    // A named pasteboard holds either URLs or data, never both; each write clears the other kind.
    board.data.clear();
    takeOver(name, owner);
    return true;
}

QList<QUrl> Pasteboards::urls(const QString &name) const
{
    return m_named.value(name).urls;
}

bool Pasteboards::writeData(const QString &name, const QString &type, const QByteArray &data,
                            PasteboardOwner *owner)
{
    Named &board = m_named[name];
    board.urls.clear();
    // Only the one type just written stays; data of any other type is dropped.
    board.data = {{type, data}};
    takeOver(name, owner);
    return true;
}

QByteArray Pasteboards::data(const QString &name, const QString &type) const
{
    return m_named.value(name).data.value(type);
}

bool Pasteboards::writeGeneral(const QStringList &types, Provider provider,
                               PasteboardOwner *owner)
{
    m_generalTypes = types;
    m_provider = std::move(provider);
    takeOver(General, owner);
    return true;
}

void Pasteboards::clearGeneral()
{
    m_generalTypes.clear();
    m_provider = {};
    takeOver(General, nullptr);
}

QStringList Pasteboards::generalTypes() const
{
    return m_generalTypes;
}

QByteArray Pasteboards::generalData(const QString &type) const
{
    // A type that was not announced with the write gives empty data, even if the provider could
    // answer it.
    if (!m_provider || !m_generalTypes.contains(type))
        return {};
    return m_provider(type);
}

bool Pasteboards::generalOwnedBy(const PasteboardOwner *owner) const
{
    return owner && m_owners.value(General) == owner;
}

void Pasteboards::forgetOwner(const PasteboardOwner *owner)
{
    // The types stay listed after the provider is dropped, so generalTypes still names them while
    // generalData returns empty.
    if (owner && m_owners.value(General) == owner)
        m_provider = {};
    for (auto it = m_owners.begin(); it != m_owners.end();) {
        if (it.value() == owner)
            it = m_owners.erase(it);
        else
            ++it;
    }
}

} // namespace tessivar
