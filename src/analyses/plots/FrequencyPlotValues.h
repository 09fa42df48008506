#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <vector>

namespace tessivar {

// The frequency plot's small rules: which table column a parameter choice reads, the
// calls-per-kHz histogram, and the dot colours by taxon abbreviation and genus name.
// Pure; any thread.
namespace FrequencyPlotValues {

// The parameter pop-up's entries, in order: start and end frequency, "FMod", "FRmin",
// "Flastms".
QList<QString> parameterTitles();
// The call-table column of a parameter choice; any other index (none chosen: -1) reads
// "FMod".
int valueColumn(int parameterIndex);

// One band per whole kHz below `maxFreq` (80 kHz: bands 0 to 79).
int bandCount(double maxFreq);
// The band of `kHz`, or -1 when it lies below 0 or at or above `maxFreq`.
int band(double kHz, double maxFreq);
// Every band divided by the fullest, so that it reads 1.0; all 0 when no band holds a call.
std::vector<float> normalizeHisto(const std::vector<std::uint32_t> &counts);

// The colour choices of the colour pop-up.
enum ColorChoice { Black = 0, SpeciesColor = 1, GenusColor = 2 };

struct TaxonColors {
    QString abbrev;
    QString genus;
    QByteArray speciesColor;  // as stored (ColorArchive)
    QByteArray genusColor;
};

// Colours by taxon abbreviation and by genus name, decoded once: every taxon's species
// colour under its abbreviation and its genus colour under its genus, black where it has
// none or an unreadable one. Taxa go in abbreviation order, so a genus shows the genus
// colour of its last taxon; a taxon without abbreviation or genus makes no entry there.
using ColorTable = QHash<QString, QRgb>;
ColorTable createColorTable(QList<TaxonColors> taxa);

// A recording's dot colours: the species colour of the first abbreviation of its species
// cache ("Ppip 90%, Nnoc 10%"), the genus colour of the first genus of its genus cache
// ("Pipistrellus, Nyctalus"); black for what the table does not hold.
struct DotColors {
    QRgb species = 0xff000000;
    QRgb genus = 0xff000000;
    QRgb forChoice(int choice) const
    {
        return choice == SpeciesColor ? species : choice == GenusColor ? genus : 0xff000000;
    }
};
DotColors dotColors(const ColorTable &table, const QString &speciesCache,
                    const QString &genusCache);

} // namespace FrequencyPlotValues
} // namespace tessivar
