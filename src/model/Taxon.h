#pragma once

#include "model/Record.h"

#include <QList>

namespace tessivar {

class ObjectContext;
class Species;

// An entry of the species list, arranged as a tree, with its archived display colours.
// Owned by its ObjectContext; used only on the context's thread. No insertion defaults.
// `parent()`/`children()` are the taxon tree.
class Taxon : public Record {
public:
    static inline const QString EntityName = QStringLiteral("Taxon");

    explicit Taxon(std::shared_ptr<const ModelEnvironment> environment = {});
    static Taxon *insert(ObjectContext &context);

    QString abbrev() const;
    void setAbbrev(const QString &v);
    QString name() const;
    void setName(const QString &v);
    QString genus() const;
    void setGenus(const QString &v);
    QString species() const;
    void setSpecies(const QString &v);
    QString group() const;
    void setGroup(const QString &v);
    std::optional<bool> canDelete() const;
    void setCanDelete(std::optional<bool> v);
    // The three colours as stored: read them with ColorArchive::readColor() (seeded taxa
    // hold "#rrggbb" text), write them with ColorArchive::archive().
    QByteArray speciesColor() const;
    void setSpeciesColor(const QByteArray &v);
    QByteArray genusColor() const;
    void setGenusColor(const QByteArray &v);
    QByteArray groupColor() const;
    void setGroupColor(const QByteArray &v);
    QString graphImagePath() const;
    void setGraphImagePath(const QString &v);
    QString IDStep1() const;
    void setIDStep1(const QString &v);
    QString IDStep2() const;
    void setIDStep2(const QString &v);
    QString IDStep3() const;
    void setIDStep3(const QString &v);
    QString IDStep4() const;
    void setIDStep4(const QString &v);

    Taxon *parent() const;
    void setParent(Taxon *parent);
    QList<Taxon *> children() const;
    QList<Species *> aSpecies() const;

    // Orders by abbrev (plain, case-sensitive comparison; absent as empty): -1, 0 or 1.
    int compare(const Taxon &other) const;
};

} // namespace tessivar
