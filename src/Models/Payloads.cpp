/*
 * Turns the values a form holds into what a request carries: string maps for the instance,
 * generation and import forms, a JSON object for the announcement. The optional software id
 * crosses to and from QML as a QVariant through one shared pair of helpers, so "no choice"
 * survives the round trip. Every builder is const and reads the current members, so it can be
 * called repeatedly.
 */
#include "Payloads.h"

namespace {

QVariant optionalIdToVariant(const std::optional<qint64> &id) { return id ? QVariant::fromValue(*id) : QVariant(); }

// QML hands numbers over as doubles or ints; null or undefined clears the choice.
std::optional<qint64> optionalIdFromVariant(const QVariant &value)
{
    // Tested before converting, because a null variant of a number type would convert to 0 and
    // pass for a chosen id 0.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    // Text converts too: "12" gives 12, while "abc" or "" leaves ok false and so clears the
    // choice.
    const qint64 id = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QString optionalIdText(const std::optional<qint64> &id) { return id ? QString::number(*id) : QString(); }

QString yesNo(bool flag) { return flag ? QStringLiteral("y") : QStringLiteral("n"); }

} // namespace

QMap<QString, QString> InstanceDraft::fields() const
{
    QMap<QString, QString> f;
    f.insert(QStringLiteral("name"), name);
    f.insert(QStringLiteral("strategy"), strategy);
    f.insert(QStringLiteral("version"), version);
    if (!updateContent.isEmpty())
        f.insert(QStringLiteral("update_content"), updateContent);
    if (!maintenanceMessage.isEmpty())
        f.insert(QStringLiteral("maintenance_message"), maintenanceMessage);
    f.insert(QStringLiteral("encrypt_enabled"), yesNo(encryptEnabled));
    f.insert(QStringLiteral("maintenance_mode"), yesNo(maintenanceMode));
    // A key typed before encryption was switched off stays in the draft but is not sent: only
    // encrypt_enabled "n" goes out.
    if (encryptEnabled && !encryptKey.isEmpty())
        f.insert(QStringLiteral("encrypt_key"), encryptKey);
    return f;
}

QVariant CardGenerateRequest::softwareIDForQml() const { return optionalIdToVariant(softwareID); }

void CardGenerateRequest::setSoftwareIDForQml(const QVariant &id) { softwareID = optionalIdFromVariant(id); }

QMap<QString, QString> CardGenerateRequest::fields() const
{
    // With no software chosen, software_id is still present, as "".
    return {
        {QStringLiteral("software_id"), optionalIdText(softwareID)},
        {QStringLiteral("amount"), QString::number(amount)},
        {QStringLiteral("prefix"), prefix},
        {QStringLiteral("duration_unit"), durationUnit},
        {QStringLiteral("duration_value"), durationValue},
        {QStringLiteral("unbind_limit"), unbindLimit},
        {QStringLiteral("remarks"), remarks},
        {QStringLiteral("lua_version"), QString()},
    };
}

QVariant CardImportRequest::softwareIDForQml() const { return optionalIdToVariant(softwareID); }

void CardImportRequest::setSoftwareIDForQml(const QVariant &id) { softwareID = optionalIdFromVariant(id); }

QMap<QString, QString> CardImportRequest::fields() const
{
    return {
        {QStringLiteral("software_id"), optionalIdText(softwareID)},
        {QStringLiteral("duration_unit"), durationUnit},
        {QStringLiteral("duration_value"), durationValue},
        {QStringLiteral("keys_text"), keysText},
    };
}

QVariant AnnouncementDraft::softwareIDForQml() const { return optionalIdToVariant(softwareID); }

void AnnouncementDraft::setSoftwareIDForQml(const QVariant &id) { softwareID = optionalIdFromVariant(id); }

QJsonObject AnnouncementDraft::body() const
{
    QJsonObject b{
        {QStringLiteral("title"), title},
        {QStringLiteral("content"), content},
        {QStringLiteral("is_active"), isActive},
    };
    // Tests presence, not value: an id of 0 would be sent, as a JSON number.
    if (softwareID)
        b.insert(QStringLiteral("software_id"), *softwareID);
    return b;
}
