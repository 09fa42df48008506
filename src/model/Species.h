#pragma once

#include "model/Record.h"

namespace tessivar {

class ObjectContext;
class Recording;
class Taxon;

// One identification result: a taxon assigned to a recording with a probability. Owned
// by its ObjectContext; used only on the context's thread. No insertion defaults.
class Species : public Record {
public:
    static inline const QString EntityName = QStringLiteral("Species");

    explicit Species(std::shared_ptr<const ModelEnvironment> environment = {});
    static Species *insert(ObjectContext &context);

    std::optional<float> prob() const;
    void setProb(std::optional<float> v);
    QString preName() const;
    void setPreName(const QString &v);
    std::optional<float> preProb() const;
    void setPreProb(std::optional<float> v);
    std::optional<qint64> orderBy() const;
    void setOrderBy(std::optional<qint64> v);

    Recording *myRecording() const;
    void setMyRecording(Recording *recording);
    Taxon *myTaxon() const;
    void setMyTaxon(Taxon *taxon);
};

} // namespace tessivar
