/*
 * Builds a CallFinderSettings by handing each preference key and its field to a reader, so one key
 * list serves two sources. readSettings fixes the keys and their order. fromPreferences fills a
 * field from the stored preferences, and startupDefaults fills it from the default table. The
 * field's optional type picks the reader overload, numeric or boolean. A key the source lacks
 * leaves its field empty rather than zero.
 */
#include "sound/CallFinderSettings.h"

#include "services/PreferenceTable.h"
#include "services/Preferences.h"

namespace tessivar {

namespace {

// Applies `read` to every key, in the order in which the finders read them.
template <typename Read>
CallFinderSettings readSettings(Read read)
{
    CallFinderSettings s;
    read("zcwindowsize", s.zcwindowsize);
    read("srwindowsize", s.srwindowsize);
    read("zcmse", s.zcmse);
    read("smooth", s.smooth);
    read("samplehi", s.samplehi);
    read("zfthreshold", s.zfthreshold);
    read("mincalldist", s.mincalldist);
    read("mincalllength", s.mincalllength);
    read("backmse", s.backmse);
    read("formse", s.formse);
    read("srahead", s.srahead);
    read("mincallint", s.mincallint);
    read("hystThres", s.hystThres);
    read("useHyst", s.useHyst);
    read("ampThres", s.ampThres);
    read("AdaptiveInterval", s.adaptiveInterval);
    read("AdaptiveIntervalFactor", s.adaptiveIntervalFactor);
    return s;
}

} // namespace

CallFinderSettings CallFinderSettings::fromPreferences(const Preferences &preferences)
{
    struct Reader {
        const Preferences &prefs;
        void operator()(const char *key, std::optional<double> &out) const
        {
            // Keys are plain ASCII names, so a Latin-1 conversion reproduces them exactly.
            const QString k = QString::fromLatin1(key);
            // Only a present key is read, so a missing one stays std::nullopt and the finder can
            // apply its own value.
            if (prefs.contains(k))
                out = prefs.floatValue(k);
        }
        void operator()(const char *key, std::optional<bool> &out) const
        {
            const QString k = QString::fromLatin1(key);
            if (prefs.contains(k))
                out = prefs.boolValue(k);
        }
    };
    return readSettings(Reader{preferences});
}

CallFinderSettings CallFinderSettings::startupDefaults()
{
    struct Reader {
        void operator()(const char *key, std::optional<double> &out) const
        {
            // find() gives null for a key without a table row, and then the field stays empty.
            if (const PreferenceDefault *row = PreferenceTable::find(QString::fromLatin1(key)))
                out = row->number;
        }
        void operator()(const char *key, std::optional<bool> &out) const
        {
            if (const PreferenceDefault *row = PreferenceTable::find(QString::fromLatin1(key)))
                out = row->number != 0.0;
        }
    };
    return readSettings(Reader{});
}

} // namespace tessivar
