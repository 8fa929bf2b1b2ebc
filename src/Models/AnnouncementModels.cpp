/*
 * Reads one announcement from JSON, exposes its optional instance link to QML as a value or an
 * invalid QVariant, and hashes it consistently with operator==.
 */
#include "AnnouncementModels.h"

#include "Lenient.h"

QVariant Announcement::softwareIDForQml() const { return softwareID ? QVariant::fromValue(*softwareID) : QVariant(); }

Announcement Announcement::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "Announcement");
    Announcement a;
    a.id = intFromRealText(o, u"id");
    a.title = scalarText(o, u"title");
    a.isActive = boolFromYesOrY(o, u"is_active");
    a.softwareName = scalarText(o, u"software_name");
    // Only a whole number or a text of digits links an instance; no trimming, no reals.
    const QJsonValue sid = o.value(u"software_id");
    if (sid.isString())
        a.softwareID = parseIntegerText(sid.toString());
    else
        a.softwareID = wholeNumber(sid);
    a.content = scalarText(o, u"content");
    return a;
}

size_t qHash(const Announcement &a, size_t seed) noexcept
{
    // has_value is hashed as well, because value_or(0) alone would give "no link" and the id 0 the
    // same input.
    return qHashMulti(seed, a.id, a.title, a.isActive, a.softwareName, a.softwareID.has_value(),
                      a.softwareID.value_or(0), a.content);
}
