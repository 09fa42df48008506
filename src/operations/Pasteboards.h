#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tessivar {

// Told when another writer takes over a pasteboard that it wrote.
class PasteboardOwner {
public:
    virtual ~PasteboardOwner() = default;
    // `name`: the named pasteboard, or Pasteboards::General.
    virtual void pasteboardChangedOwner(const QString &name) = 0;
};

// The application's pasteboards: the named ones of the same-document channel (record URIs,
// and the temperatures' data), kept in this process, and the general one, which the
// application replaces by the system clipboard. Each pasteboard remembers who wrote it
// last and tells the former writer when another one takes over. One object for the whole
// application, made by the program entry and handed to every document; tests use this
// class as it is. GUI thread.
class Pasteboards : public QObject {
    Q_OBJECT
public:
    static inline const QString General = QStringLiteral("General");
    static inline const QString SessionPasteboard = QStringLiteral("SessionPasteboard");
    static inline const QString RecordingsPasteboard = QStringLiteral("RecordingsPasteboard");
    static inline const QString GroupsPasteboard = QStringLiteral("GroupsPasteboard");
    static inline const QString TemperaturesPasteboard =
        QStringLiteral("TemperaturesPasteboard");
    // The plain-text type of the general pasteboard.
    static inline const QString TextType = QStringLiteral("text/plain");

    // Makes the data of a type of the general pasteboard's item when a reader asks for it;
    // an empty answer means "no data".
    using Provider = std::function<QByteArray(const QString &type)>;

    explicit Pasteboards(QObject *parent = nullptr);
    ~Pasteboards() override;

    // Named pasteboards. A write replaces the contents and makes `owner` (may be null) the
    // owner; false when refused.
    virtual bool writeUrls(const QString &name, const QList<QUrl> &urls, PasteboardOwner *owner);
    QList<QUrl> urls(const QString &name) const;
    virtual bool writeData(const QString &name, const QString &type, const QByteArray &data,
                           PasteboardOwner *owner);
    // Empty when the pasteboard holds no data of `type`.
    QByteArray data(const QString &name, const QString &type) const;

    // The general pasteboard: one item whose `types` are made on demand by `provider`.
    // Replaces the former item; false when refused.
    virtual bool writeGeneral(const QStringList &types, Provider provider, PasteboardOwner *owner);
    // Empties the general pasteboard.
    virtual void clearGeneral();
    virtual QStringList generalTypes() const;
    virtual QByteArray generalData(const QString &type) const;
    // True while the general pasteboard still holds the item that `owner` wrote.
    virtual bool generalOwnedBy(const PasteboardOwner *owner) const;

    // Forgets `owner` everywhere (it is going away): it is told nothing any more and its
    // item of the general pasteboard provides no more data.
    virtual void forgetOwner(const PasteboardOwner *owner);

protected:
    // Makes `owner` the owner of `name`, telling the former owner when it is another.
    void takeOver(const QString &name, PasteboardOwner *owner);
    PasteboardOwner *ownerOf(const QString &name) const { return m_owners.value(name); }

private:
    struct Named {
        QList<QUrl> urls;
        QHash<QString, QByteArray> data;
    };
    QHash<QString, Named> m_named;
    QHash<QString, PasteboardOwner *> m_owners;
    QStringList m_generalTypes;
    Provider m_provider;
};

} // namespace tessivar
