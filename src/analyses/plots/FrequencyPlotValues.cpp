/*
 * Holds the frequency plot's small pure rules: which table column each parameter choice reads, the
 * kHz banding and histogram normalisation, and the colour table, whose stored colours are decoded
 * once by createColorTable() and then looked up per recording by dotColors().
 */
#include "analyses/plots/FrequencyPlotValues.h"

#include "model/ColorArchive.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace tessivar::FrequencyPlotValues {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FrequencyPlot", text);
}

QRgb decoded(const QByteArray &stored, const QString &what)
{
    // An empty stored colour, one that fails to read and one that decodes invalid all become
    // opaque black.
    if (stored.isEmpty())
        return 0xff000000;
    const Result<QColor> color = ColorArchive::readColor(stored, what);
    return color && color->isValid() ? color->rgba() : 0xff000000;
}

} // namespace

QList<QString> parameterTitles()
{
    return {tr("Start frequency"), tr("End frequency"), QStringLiteral("FMod"),
            QStringLiteral("FRmin"), QStringLiteral("Flastms")};
}

int valueColumn(int parameterIndex)
{
    static constexpr int columns[] = {4, 5, 8, 9, 13};
    // e.g. index 2, FMod, reads column 8, which is also the column any out-of-range index falls
    // back to.
    return parameterIndex >= 0 && parameterIndex < 5 ? columns[parameterIndex] : 8;
}

int bandCount(double maxFreq)
{
    return maxFreq > 0 ? int(std::ceil(maxFreq)) : 0;
}

int band(double kHz, double maxFreq)
{
    // NaN fails both tests.
    if (!(kHz >= 0) || !(kHz < maxFreq))
        return -1;
    // e.g. 45.7 kHz with a maximum of 80 falls in band 45; 80.0 itself has no band.
    return int(std::floor(kHz));
}

std::vector<float> normalizeHisto(const std::vector<std::uint32_t> &counts)
{
    std::vector<float> normalized(counts.size(), 0.0f);
    // When every band is empty, or there are none, the values stay 0 rather than being divided by
    // zero.
    const auto largest = counts.empty() ? 0u : *std::max_element(counts.begin(), counts.end());
    if (largest == 0)
        return normalized;
    const float m = float(largest);
    for (std::size_t i = 0; i < counts.size(); ++i)
        normalized[i] = float(counts[i]) / m;
    return normalized;
}

ColorTable createColorTable(QList<TaxonColors> taxa)
{
    // The sort is stable and insert overwrites, so of taxa sharing a key the later one in this
    // order sets its colour; abbreviations and genus names share one hash.
    std::stable_sort(taxa.begin(), taxa.end(), [](const TaxonColors &a, const TaxonColors &b) {
        return a.abbrev < b.abbrev;
    });
    ColorTable table;
    for (const TaxonColors &taxon : std::as_const(taxa)) {
        if (!taxon.abbrev.isEmpty())
            table.insert(taxon.abbrev, decoded(taxon.speciesColor, taxon.abbrev));
        if (!taxon.genus.isEmpty())
            table.insert(taxon.genus, decoded(taxon.genusColor, taxon.genus));
    }
    return table;
}

DotColors dotColors(const ColorTable &table, const QString &speciesCache,
                    const QString &genusCache)
{
    DotColors colors;
    if (!speciesCache.isEmpty()) {
        // e.g. "Ppip 90%, Nnoc 10%" gives "Ppip"; a key missing from the table keeps black.
        const QString abbrev = speciesCache.section(QLatin1Char(' '), 0, 0);
        colors.species = table.value(abbrev, colors.species);
    }
    if (!genusCache.isEmpty()) {
        // e.g. "Pipistrellus, Nyctalus" gives "Pipistrellus".
        const QString genus = genusCache.section(QStringLiteral(", "), 0, 0);
        colors.genus = table.value(genus, colors.genus);
    }
    return colors;
}

} // namespace tessivar::FrequencyPlotValues
