#pragma once

#include "operations/Pasteboards.h"

#include <QPointer>

class QMimeData;

namespace tessivar {

class ProvidedMimeData;

// The application's pasteboards with the general one on the system clipboard: a copy puts
// a mime-data object there whose private types are made only when a reader, in this or
// another program, asks for them. A write by another program tells the former owner.
// One for the whole application; GUI thread.
class ClipboardPasteboards : public Pasteboards {
    Q_OBJECT
public:
    explicit ClipboardPasteboards(QObject *parent = nullptr);
    ~ClipboardPasteboards() override;

    bool writeGeneral(const QStringList &types, Provider provider,
                      PasteboardOwner *owner) override;
    void clearGeneral() override;
    QStringList generalTypes() const override;
    QByteArray generalData(const QString &type) const override;
    bool generalOwnedBy(const PasteboardOwner *owner) const override;
    void forgetOwner(const PasteboardOwner *owner) override;

private:
    void clipboardChanged();
    bool holdsOurItem() const;

    QPointer<ProvidedMimeData> m_item;  // owned by the clipboard once set
};

} // namespace tessivar
