/*
 * Writes matched table values into recordings as one undo group. The chosen attribute of every
 * selected recording is cleared first. Then each matched primary key is looked up as a recording
 * in the context's store and given its value. A selected recording left unmatched therefore ends
 * without a value, and a key that appears twice keeps its later value.
 */
#include "analyses/environment/EnvironmentWriteBack.h"

#include "model/Recording.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>

namespace tessivar::EnvironmentWriteBack {

qsizetype write(ObjectContext &context, EnvironmentCorrelation::WriteBack what,
                const QList<ObjectId> &selected,
                const std::vector<std::pair<qint64, float>> &written)
{
    using EnvironmentCorrelation::WriteBack;
    if (what == WriteBack::Nothing)
        return 0;
    // Nothing has already returned, so any choice other than WindSpeed writes temperature.
    const auto set = [what](Recording *recording, std::optional<float> value) {
        if (what == WriteBack::WindSpeed)
            recording->setWindspeed(value);
        else
            recording->setTemperature(value);
    };
    context.beginUndoGroup(what == WriteBack::WindSpeed
                               ? QCoreApplication::translate("EnvironmentWriteBack",
                                                             "Set Wind Speed")
                               : QCoreApplication::translate("EnvironmentWriteBack",
                                                             "Set Temperature"));
    for (const ObjectId &id : selected)
        if (auto *recording = dynamic_cast<Recording *>(context.objectWithId(id)))
            set(recording, std::nullopt);
    qsizetype count = 0;
    for (const auto &[key, value] : written) {
        const ObjectId id(Recording::EntityName, key, context.storeId());
        // Keys with no recording in the store are skipped and not counted, so the answer can be
        // lower than written.size().
        if (auto *recording = dynamic_cast<Recording *>(context.objectWithId(id))) {
            set(recording, value);
            ++count;
        }
    }
    context.endUndoGroup();
    return count;
}

} // namespace tessivar::EnvironmentWriteBack
