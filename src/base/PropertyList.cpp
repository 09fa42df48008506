#include "base/PropertyList.h"

namespace tessivar::PropertyList {

QByteArray toXml(plist_t node)
{
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return bytes;
}

QByteArray toBinary(plist_t node)
{
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    QByteArray bytes(bin, qsizetype(length));
    plist_to_bin_free(bin);
    return bytes;
}

} // namespace tessivar::PropertyList
