/*
 * Reads and writes colours archived as NSKeyedArchiver binary property lists through libplist.
 * read checks the "bplist00" header and parses the root dictionary. It follows $top.root as a UID
 * into $objects, then uses NSColorSpace to choose the NSRGB or NSWhite component text. archive
 * builds the same layout: $null, the colour and its class description at indexes 0 to 2. Empty
 * data reads as an invalid QColor without an error.
 */
#include "import/Tessivar2Color.h"

#include "base/PropertyList.h"

#include <QCoreApplication>
#include <QStringList>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace tessivar::Tessivar2Color {

namespace {

// The archive's colour spaces: calibrated and device RGB, calibrated and device white.
enum ColorSpace { CalibratedRgb = 1, DeviceRgb = 2, CalibratedWhite = 3, DeviceWhite = 4 };

QByteArray dataOf(plist_t node)
{
    // Any node that is not data gives empty bytes; a data node is copied, and the buffer libplist
    // allocated is freed.
    if (!node || plist_get_node_type(node) != PLIST_DATA)
        return {};
    char *bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &bytes, &length);
    QByteArray data(bytes, qsizetype(length));
    free(bytes);
    return data;
}

// Components written as text, separated by blanks, perhaps ended by a NUL.
QList<double> componentsOf(const QByteArray &text)
{
    QList<double> values;
    // Text is cut at the first NUL: "0.5 0.25 1\0" becomes "0.5 0.25 1". Empty text splits into
    // one empty part, which fails to parse, so it gives no components. Any part that does not
    // parse discards all of them, and values are clamped, so "1.2" reads as 1.0.
    const QByteArray trimmed = text.left(text.indexOf('\0') < 0 ? text.size()
                                                                 : text.indexOf('\0'));
    for (const QByteArray &part : trimmed.simplified().split(' ')) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok)
            return {};
        values << qBound(0.0, value, 1.0);
    }
    return values;
}

} // namespace

Result<QColor> read(const QByteArray &data, const QString &what)
{
    if (data.isEmpty())
        return QColor();
    // The message reads "The colour of <what> <reason>."
    const auto refuse = [&](const QString &why) {
        return Error(QCoreApplication::translate("Tessivar2Color", "The colour of %1 %2.")
                         .arg(what, why));
    };
    if (!data.startsWith("bplist00"))
        return refuse(QStringLiteral("is no archived colour"));
    plist_t raw = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &raw);
    // The PlistPtr owns the tree, so every early return frees it. The nodes looked up below are
    // borrowed from it.
    PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return refuse(QStringLiteral("is no archived colour"));
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    plist_t top = plist_dict_get_item(root.get(), "$top");
    plist_t rootRef = top ? plist_dict_get_item(top, "root") : nullptr;
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || !rootRef
        || plist_get_node_type(rootRef) != PLIST_UID)
        return refuse(QStringLiteral("is no archived colour"));
    uint64_t index = 0;
    plist_get_uid_val(rootRef, &index);
    // A missing item or an entry that is not a dictionary is refused.
    plist_t colour = plist_array_get_item(objects, uint32_t(index));
    if (!colour || plist_get_node_type(colour) != PLIST_DICT)
        return refuse(QStringLiteral("is no archived colour"));
    uint64_t space = 0;
    // space stays 0 when the key is absent or not an integer, so that case ends in the final
    // refusal.
    if (plist_t node = plist_dict_get_item(colour, "NSColorSpace");
        node && plist_get_node_type(node) == PLIST_UINT)
        plist_get_uint_val(node, &space);
    if (space == CalibratedRgb || space == DeviceRgb) {
        const QList<double> c = componentsOf(dataOf(plist_dict_get_item(colour, "NSRGB")));
        if (c.size() < 3)
            return refuse(QStringLiteral("has no readable RGB components"));
        // Alpha is 1 when no fourth component is present.
        return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]),
                                float(c.size() > 3 ? c[3] : 1.0));
    }
    if (space == CalibratedWhite || space == DeviceWhite) {
        const QList<double> c = componentsOf(dataOf(plist_dict_get_item(colour, "NSWhite")));
        if (c.isEmpty())
            return refuse(QStringLiteral("has no readable grey level"));
        // One grey level fills all three channels; a second component, when present, is alpha.
        return QColor::fromRgbF(float(c[0]), float(c[0]), float(c[0]),
                                float(c.size() > 1 ? c[1] : 1.0));
    }
    return refuse(QStringLiteral("is in a colour space that cannot be read (%1)").arg(space));
}

QByteArray archive(const QColor &color, bool grey)
{
    // Converting to RGB first makes the F accessors meaningful for a colour of any spec.
    const QColor rgb = color.toRgb();
    plist_t colour = plist_new_dict();
    if (grey) {
        // Only the red channel is written as the grey level, followed by alpha.
        const QByteArray text = QByteArray::number(rgb.redF(), 'g', 6) + ' '
                                + QByteArray::number(rgb.alphaF(), 'g', 6);
        plist_dict_set_item(colour, "NSColorSpace", plist_new_uint(CalibratedWhite));
        // The extra byte keeps the QByteArray's terminating NUL, in the NUL-ended form read
        // accepts.
        plist_dict_set_item(colour, "NSWhite", plist_new_data(text.constData(), text.size() + 1));
    } else {
        QByteArray text = QByteArray::number(rgb.redF(), 'g', 6) + ' '
                          + QByteArray::number(rgb.greenF(), 'g', 6) + ' '
                          + QByteArray::number(rgb.blueF(), 'g', 6);
        // Alpha is written only below 1; read restores 1 when it is absent.
        if (rgb.alphaF() < 1.0)
            text += ' ' + QByteArray::number(rgb.alphaF(), 'g', 6);
        plist_dict_set_item(colour, "NSColorSpace", plist_new_uint(CalibratedRgb));
        plist_dict_set_item(colour, "NSRGB", plist_new_data(text.constData(), text.size() + 1));
    }
    // These UIDs are indexes into $objects, so the append order below must stay: $null at 0, the
    // colour at 1 (which root refers to), the class description at 2.
    plist_dict_set_item(colour, "$class", plist_new_uid(2));
    plist_t classInfo = plist_new_dict();
    plist_dict_set_item(classInfo, "$classname", plist_new_string("NSColor"));
    plist_t classes = plist_new_array();
    plist_array_append_item(classes, plist_new_string("NSColor"));
    plist_array_append_item(classes, plist_new_string("NSObject"));
    plist_dict_set_item(classInfo, "$classes", classes);
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_array_append_item(objects, colour);
    plist_array_append_item(objects, classInfo);
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    // Items set into a dictionary or array become part of it, so freeing root frees the whole
    // tree.
    PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), "$version", plist_new_uint(100000));
    plist_dict_set_item(root.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(root.get(), "$top", top);
    plist_dict_set_item(root.get(), "$objects", objects);
    return PropertyList::toBinary(root.get());
}

} // namespace tessivar::Tessivar2Color
