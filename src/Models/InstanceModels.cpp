/*
 * Decodes the instance records and supplies their label, hashes and QML list. The full record is
 * read field by field with the lenient readers, so bad scalars fall back to defaults. The lookup
 * reply is stricter about structure: a malformed list throws, while an absent or empty one makes
 * the reply itself the candidate.
 */
#include "InstanceModels.h"

#include "APIError.h"
#include "Lenient.h"

#include <QJsonArray>

QString Instance::strategyLabel() const
{
    if (strategy == u"file_distribution")
        return QStringLiteral("文件分发");
    // An empty strategy counts as the general one. fromJson cleans this field, so a missing value,
    // null or the text "none" ends up here as well.
    if (strategy == u"general" || strategy.isEmpty())
        return QStringLiteral("通用验证");
    return strategy;
}

Instance Instance::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "Instance");
    Instance i;
    i.id = intFromRealText(o, u"id");
    // The name and the two message texts are kept as sent; the other text fields are trimmed and
    // lose placeholders such as "null".
    i.name = scalarText(o, u"name");
    i.instanceID = cleanedText(o, u"instance_id");
    i.version = cleanedText(o, u"version");
    i.accessCount = intFromRealText(o, u"access_count");
    i.strategy = cleanedText(o, u"strategy");
    i.maintenanceMode = boolFromYesOrY(o, u"maintenance_mode");
    i.secretKey = cleanedText(o, u"secret_key");
    i.encryptEnabled = boolFromYesOrY(o, u"encrypt_enabled");
    i.updateContent = scalarText(o, u"update_content");
    i.maintenanceMessage = scalarText(o, u"maintenance_message");
    return i;
}

// By the id alone: equal instances have equal ids, so a field added to the record can never leave the hash
// disagreeing with ==.
size_t qHash(const Instance &i, size_t seed) noexcept { return qHash(i.id, seed); }

// Mixes in the same two members that == compares, so equal references hash alike.
size_t qHash(const InstanceRef &r, size_t seed) noexcept { return qHashMulti(seed, r.id, r.name); }

QVariantList InstanceLookupResponse::itemsForQml() const
{
    QVariantList list;
    list.reserve(items.size());
    // Each reference is wrapped in a QVariant, which lets QML read its id and name as properties.
    for (const InstanceRef &r : items)
        list.append(QVariant::fromValue(r));
    return list;
}

InstanceLookupResponse InstanceLookupResponse::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "InstanceLookupResponse");
    InstanceLookupResponse response;
    const QJsonValue items = o.value(u"items");
    // A missing or null list is accepted and handled further down; a value of another type, such
    // as a string, is an error.
    if (!items.isUndefined() && !items.isNull()) {
        if (!items.isArray())
            throw DecodingError("InstanceLookupResponse", QStringLiteral("items"), DecodingError::Expected::Array,
                                items);
        const QJsonArray array = items.toArray();
        response.items.reserve(array.size());
        for (const auto &element : array) {
            // One element that is not an object rejects the whole reply; the elements before it
            // are not returned.
            if (!element.isObject())
                throw DecodingError("InstanceLookupResponse", QStringLiteral("items"), DecodingError::Expected::Object,
                                    element, true);
            const QJsonObject item = element.toObject();
            response.items.append(InstanceRef{intFromRealText(item, u"id"), scalarText(item, u"name")});
        }
    }
    if (response.items.isEmpty()) {
        // No list (missing, null or empty): a reply that names a single instance itself; one without an id
        // offers nothing to pick.
        InstanceRef self{intFromRealText(o, u"id"), scalarText(o, u"name")};
        // Zero is also what the reader gives for a missing id. {"id": 7, "name": "A"} yields one
        // entry, {} yields none. Entries from the list are not filtered this way.
        if (self.id != 0)
            response.items.append(self);
    }
    return response;
}
