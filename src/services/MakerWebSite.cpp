#include "services/MakerWebSite.h"

#include "services/Preferences.h"

namespace tessivar::MakerWebSite {

QString addressKey()
{
    return QStringLiteral("MakerWebSiteAddress");
}

QUrl defaultAddress()
{
    // Plain HTTP on purpose: the probe asks whether the site answers at all.
    return QUrl(QStringLiteral("http://www.quillfen.com/"));
}

QUrl address(const Preferences &preferences)
{
    const QUrl stored(preferences.value(addressKey()).toString());
    if (stored.isValid() && !stored.scheme().isEmpty() && !stored.host().isEmpty())
        return stored;
    return defaultAddress();
}

QUrl firmwareDateAddress(const Preferences &preferences)
{
    QUrl url = address(preferences);
    url.setPath(QStringLiteral("/echovane/updatedatetime.php"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString contactAddress()
{
    return QStringLiteral("support@quillfen.com");
}

} // namespace tessivar::MakerWebSite
