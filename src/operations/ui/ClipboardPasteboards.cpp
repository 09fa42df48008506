/*
 * Puts the general pasteboard on the system clipboard through ProvidedMimeData, whose data the
 * copier's provider makes only when read. m_item tracks the object placed there, and the base
 * class records its owner. The clipboard's dataChanged signal releases that owner once something
 * else replaces our object, and dropping the provider cuts off an object the clipboard still
 * holds.
 */
#include "operations/ui/ClipboardPasteboards.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tessivar {

// Mime data whose formats are answered by a provider when asked.
class ProvidedMimeData : public QMimeData {
    Q_OBJECT
public:
    ProvidedMimeData(QStringList types, Pasteboards::Provider provider)
        : m_types(std::move(types)), m_provider(std::move(provider))
    {
    }
    QStringList formats() const override { return m_types; }
    bool hasFormat(const QString &type) const override { return m_types.contains(type); }
    void dropProvider() { m_provider = {}; }

protected:
    QVariant retrieveData(const QString &type, QMetaType preferred) const override
    {
        Q_UNUSED(preferred)
        if (!m_provider || !m_types.contains(type))
            return {};
        // The provider runs at read time, so readers get its answer at that moment. Text is turned
        // into a QString, and other types stay raw bytes.
        const QByteArray data = m_provider(type);
        if (type == Pasteboards::TextType)
            return QString::fromUtf8(data);
        return data;
    }

private:
    QStringList m_types;
    Pasteboards::Provider m_provider;
};

ClipboardPasteboards::ClipboardPasteboards(QObject *parent) : Pasteboards(parent)
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &ClipboardPasteboards::clipboardChanged);
}

ClipboardPasteboards::~ClipboardPasteboards()
{
    // The clipboard keeps the object after this one is gone. Without a provider, the object then
    // answers nothing.
    if (m_item)
        m_item->dropProvider();
}

bool ClipboardPasteboards::holdsOurItem() const
{
    // QPointer turns null once the clipboard deletes the object. The comparison also fails once
    // another object has replaced it.
    return m_item && QGuiApplication::clipboard()->mimeData() == m_item.data();
}

void ClipboardPasteboards::clipboardChanged()
{
    // Another program (or a text field of ours) wrote the clipboard.
    if (!holdsOurItem() && ownerOf(General))
        takeOver(General, nullptr);
}

bool ClipboardPasteboards::writeGeneral(const QStringList &types, Provider provider,
                                        PasteboardOwner *owner)
{
    // The previous item may still be read from elsewhere, so its provider is cut off first.
    if (m_item)
        m_item->dropProvider();
    auto *item = new ProvidedMimeData(types, std::move(provider));
    m_item = item;
    // The owner is ours before the clipboard announces the change.
    takeOver(General, owner);
    QGuiApplication::clipboard()->setMimeData(item);
    return true;
}

void ClipboardPasteboards::clearGeneral()
{
    if (m_item)
        m_item->dropProvider();
    m_item = nullptr;
    takeOver(General, nullptr);
    // The item and the owner are cleared before clear(), so the dataChanged signal it sends finds
    // no owner to release.
    QGuiApplication::clipboard()->clear();
}

QStringList ClipboardPasteboards::generalTypes() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? data->formats() : QStringList();
}

QByteArray ClipboardPasteboards::generalData(const QString &type) const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(type) : QByteArray();
}

bool ClipboardPasteboards::generalOwnedBy(const PasteboardOwner *owner) const
{
    // True only while our object is still on the clipboard and this is the owner recorded for
    // General.
    return owner && holdsOurItem() && ownerOf(General) == owner;
}

void ClipboardPasteboards::forgetOwner(const PasteboardOwner *owner)
{
    if (owner && ownerOf(General) == owner && m_item)
        m_item->dropProvider();
    Pasteboards::forgetOwner(owner);
}

} // namespace tessivar

#include "ClipboardPasteboards.moc"
