#include "browser/BrowserCallList.h"

#include "sound/CallListFile.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace tessivar::BrowserCallList {

BrowserCall fromDictionary(const QVariantMap &d)
{
    BrowserCall call;
    call.sizeMs = d.value(QStringLiteral("Size")).toDouble();
    call.startMs = d.value(QStringLiteral("Start")).toDouble();
    call.callNumber = d.value(QStringLiteral("Call")).toInt();
    call.callClass = d.value(QStringLiteral("callClass")).toInt();
    const auto species = d.constFind(QStringLiteral("DiscrSpecies"));
    if (species != d.constEnd()) {
        call.hasSpecies = true;
        call.discrSpecies = species->toString();
        call.discrProb = d.value(QStringLiteral("DiscrProb")).toDouble();
    }
    // The track is sampled every 0.1 ms; a list written short of that ends where it ends.
    const float tenths = std::ceil(float(call.sizeMs) * 10.0f);
    int last = std::max(1, int(tenths));
    while (last > 1 && !d.contains(QStringLiteral("Freq%1").arg(last)))
        --last;
    call.points.reserve(size_t(last + 1) * 2);
    call.points.push_back(0.0);
    call.points.push_back(d.value(QStringLiteral("SFreq")).toDouble());
    for (int i = 1; i < last; ++i) {
        call.points.push_back(d.value(QStringLiteral("Time%1").arg(i)).toDouble());
        call.points.push_back(d.value(QStringLiteral("Freq%1").arg(i)).toDouble());
    }
    call.points.push_back(call.sizeMs);
    call.points.push_back(d.value(QStringLiteral("EFreq")).toDouble());
    return call;
}

std::vector<BrowserCall> fromDictionaries(const QVariantList &dictionaries)
{
    std::vector<BrowserCall> calls;
    calls.reserve(size_t(dictionaries.size()));
    for (const QVariant &entry : dictionaries)
        calls.push_back(fromDictionary(entry.toMap()));
    return calls;
}

QString dataPathForSoundFile(const QString &soundPath)
{
    const QFileInfo info(soundPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".data"));
}

std::vector<BrowserCall> load(const QString &soundPath)
{
    for (const QString &path :
         {CallListFile::pathForSoundFile(soundPath), dataPathForSoundFile(soundPath)}) {
        const Result<QVariantList> list = CallListFile::read(path);
        if (list.ok() && !list.value().isEmpty())
            return fromDictionaries(list.value());
    }
    return {};
}

} // namespace tessivar::BrowserCallList
