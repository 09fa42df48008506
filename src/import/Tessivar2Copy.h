#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "import/SessionImporter.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tessivar {

class Store;
class Tessivar2Store;

// Copies sessions of a previous-version store into a document's store, with everything
// they refer to. Phase 1 matches or makes the shared records (flag labels, locations by
// name and city, taxa by abbreviation, project groups by name) and saves them; phase 2
// makes the sessions with their details, recordings and species and saves them in one
// transaction, so a failure or a cancel leaves none of them behind and a retry reuses the
// records of phase 1. Works in a context of its own on the document's store (no undo);
// the document's context takes the saves in when it merges. Nothing of the old store is
// changed. Any thread (a worker); blocks.
class Tessivar2Copy {
public:
    static inline const QString CheckingDependencies = QStringLiteral("Checking dependencies");
    static inline const QString ImportingData = QStringLiteral("Importing data");
    // Seconds between the times that make the identifiers of new project groups.
    static constexpr int ProjectIdentifierStep = 10;
    // Error code of a cancelled run.
    static constexpr int CancelledCode = 2;

    struct Options {
        QDateTime now;  // the run's moment (creation and change dates, identifiers)
        // Off only to check that the quick conversions of common old values give what the
        // general conversion gives.
        bool quickValues = true;
    };
    // `text` is CheckingDependencies (total 0: no measure yet) or ImportingData with
    // sessions done of total. Called on the worker's thread.
    using Progress = std::function<void(const QString &text, int done, int total)>;

    struct Outcome {
        QList<ObjectId> sessions;     // made, in the order asked for
        QList<ImportAlert> alerts;    // one "Custom taxon added" per taxon made, then notes
        int locationsMade = 0;
        int taxaMade = 0;
        int projectsMade = 0;
    };

    static Result<Outcome> run(const Tessivar2Store &old, const std::shared_ptr<Store> &store,
                               const QList<qint64> &sessions, const Options &options,
                               const CancellationToken &cancel = {},
                               const Progress &progress = {});

    // "R…;H…" of the old Gauss-Krüger easting and northing, each a whole number without
    // grouping separators (halves rounded to even); empty when either is missing.
    static QString gaussKruegerLine(const QVariant &easting, const QVariant &northing);
    // The identifier of the n-th project group made in a run (n from 0).
    static QString projectIdentifier(const QDateTime &now, int n);

    static ImportAlert customTaxonAlert();
};

} // namespace tessivar
