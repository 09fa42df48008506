/*
 * Works out the maker's service addresses from the preferences, reading the stored settings on
 * each call and falling back to built-in values. address() is the base the others build on. The
 * firmware-date and upload addresses replace its path, query and fragment, and the collection
 * account falls back to its host.
 */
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
    // Text without both a scheme and a host, such as a bare host name, falls back to the default.
    if (stored.isValid() && !stored.scheme().isEmpty() && !stored.host().isEmpty())
        return stored;
    return defaultAddress();
}

QUrl firmwareDateAddress(const Preferences &preferences)
{
    QUrl url = address(preferences);
    // Any path, query or fragment in the stored site address is dropped here. Only its scheme,
    // authority and port remain.
    url.setPath(QStringLiteral("/echovane/updatedatetime.php"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString contactAddress()
{
    return QStringLiteral("support@quillfen.com");
}

QString activityServiceKey()
{
    return QStringLiteral("ActivityServiceAddress");
}

namespace {

// Applies the same check as address(), but an unusable setting gives an empty URL so that the
// caller picks its own fallback.
QUrl storedUrl(const Preferences &preferences, const QString &key)
{
    const QUrl stored(preferences.value(key).toString());
    if (stored.isValid() && !stored.scheme().isEmpty() && !stored.host().isEmpty())
        return stored;
    return {};
}

} // namespace

QUrl activityUploadAddress(const Preferences &preferences)
{
    QUrl url = storedUrl(preferences, activityServiceKey());
    // An empty result means the activity setting was absent or unusable, so the site address is
    // used.
    if (url.isEmpty())
        url = address(preferences);
    url.setPath(QStringLiteral("/aktivitaet/upload.php"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString collectionAddressKey()
{
    return QStringLiteral("CollectionUploadAddress");
}

QString collectionUserKey()
{
    return QStringLiteral("CollectionUploadUser");
}

QString collectionPasswordKey()
{
    return QStringLiteral("CollectionUploadPassword");
}

CollectionAccount collectionAccount(const Preferences &preferences)
{
    CollectionAccount account;
    account.address = storedUrl(preferences, collectionAddressKey());
    // Without a usable setting, the address is an FTP URL on the site's host. The site's scheme
    // and port are not carried over.
    if (account.address.isEmpty()) {
        account.address.setScheme(QStringLiteral("ftp"));
        account.address.setHost(address(preferences).host());
        account.address.setPath(QStringLiteral("/collection/"));
    }
    // Whatever the setting holds, the account travels beside the address, not in it.
    account.address.setUserInfo(QString());
    const QString user = preferences.value(collectionUserKey()).toString();
    // An empty stored user counts as unset.
    account.user = user.isEmpty() ? QStringLiteral("collection") : user;
    const QVariant password = preferences.value(collectionPasswordKey());
    // isValid() tells an absent key from a stored empty text. A stored empty password stays empty;
    // only a missing key takes the built-in default.
    account.password = password.isValid() ? password.toString() : QStringLiteral("recordings");
    return account;
}

} // namespace tessivar::MakerWebSite
