#include "InstanceModels.h"

#include "APIError.h"
#include "Lenient.h"

#include <QJsonArray>

QString Instance::strategyLabel() const
{
    if (strategy == u"file_distribution")
        return QStringLiteral("文件分发");
    if (strategy == u"general" || strategy.isEmpty())
        return QStringLiteral("通用验证");
    return strategy;
}

Instance Instance::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "Instance");
    Instance i;
    i.id = lenientInt(o, u"id");
    i.name = lenientString(o, u"name");
    i.instanceID = cleanedString(o, u"instance_id");
    i.version = cleanedString(o, u"version");
    i.accessCount = lenientInt(o, u"access_count");
    i.strategy = cleanedString(o, u"strategy");
    i.maintenanceMode = lenientBool(o, u"maintenance_mode");
    i.secretKey = cleanedString(o, u"secret_key");
    i.encryptEnabled = lenientBool(o, u"encrypt_enabled");
    i.updateContent = lenientString(o, u"update_content");
    i.maintenanceMessage = lenientString(o, u"maintenance_message");
    return i;
}

size_t qHash(const Instance &i, size_t seed) noexcept
{
    return qHashMulti(seed, i.id, i.name, i.instanceID, i.version, i.accessCount, i.strategy, i.maintenanceMode,
                      i.secretKey, i.encryptEnabled, i.updateContent, i.maintenanceMessage);
}

size_t qHash(const InstanceRef &r, size_t seed) noexcept { return qHashMulti(seed, r.id, r.name); }

QVariantList InstanceLookupResponse::itemsForQml() const
{
    QVariantList list;
    list.reserve(items.size());
    for (const InstanceRef &r : items)
        list.append(QVariant::fromValue(r));
    return list;
}

InstanceLookupResponse InstanceLookupResponse::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "InstanceLookupResponse");
    InstanceLookupResponse response;
    const QJsonValue items = o.value(u"items");
    if (!items.isUndefined() && !items.isNull()) {
        if (!items.isArray())
            throw DecodingError("InstanceLookupResponse", QStringLiteral("items"), DecodingError::Expected::Array,
                                items);
        const QJsonArray array = items.toArray();
        response.items.reserve(array.size());
        for (const auto &element : array) {
            if (!element.isObject())
                throw DecodingError("InstanceLookupResponse", QStringLiteral("items"), DecodingError::Expected::Object,
                                    element, true);
            const QJsonObject item = element.toObject();
            response.items.append(InstanceRef{lenientInt(item, u"id"), lenientString(item, u"name")});
        }
    }
    if (response.items.isEmpty()) {
        // No list (missing, null or empty): a reply that names a single instance itself; one without an id
        // offers nothing to pick.
        InstanceRef self{lenientInt(o, u"id"), lenientString(o, u"name")};
        if (self.id != 0)
            response.items.append(self);
    }
    return response;
}
