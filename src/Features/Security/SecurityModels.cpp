/*
 * Reads the security centre's JSON replies into value records and derives an incident row's texts,
 * colours and opacity from its stored words. Each record's fromJson goes through requireObject
 * before it reads by key, and the page and the snapshot hand their nested lists to readRecords
 * with the record type. The envelope stands apart: openEnvelope makes its own strict checks, and
 * SecurityEnvelope passes the object it returns to the payload's fromJson.
 */
#include "SecurityModels.h"

#include "Lenient.h"

#include <QJsonArray>
#include <QMetaType>
#include <QTextBoundaryFinder>

namespace {

/// The first `count` user-perceived characters of the text.
QString leadingGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        // No boundary is left, so the text has fewer than `count` characters and is returned
        // whole: "abc" with 24 finds three boundaries and fails on the fourth call.
        if (finder.toNextBoundary() < 0)
            return text;
        ++seen;
    }
    // The position counts UTF-16 units but lies on a grapheme boundary, so the cut splits neither
    // a surrogate pair nor a letter from its combining mark.
    return text.left(finder.position());
}

} // namespace

SecurityReasonStat SecurityReasonStat::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "SecurityReasonStat");
    // Positional initialisation: the order must follow the member order, as swapping the two texts
    // would still compile.
    return SecurityReasonStat{scalarText(o, u"reason_code"), scalarText(o, u"label"), intFromRealText(o, u"count")};
}

QString SecurityIncidentItem::severityLabel() const
{
    // Only the comparison ignores case; an unknown word keeps its own spelling, so "HIGH" gives
    // "高" but "Info" stays "Info".
    const QString lower = severity.toLower();
    if (lower == u"critical")
        return QStringLiteral("严重");
    if (lower == u"high")
        return QStringLiteral("高");
    if (lower == u"medium")
        return QStringLiteral("中");
    if (lower == u"low")
        return QStringLiteral("低");
    return severity.isEmpty() ? QStringLiteral("事件") : severity;
}

QString SecurityIncidentItem::severityTone() const
{
    const QString lower = severity.toLower();
    if (lower == u"critical" || lower == u"high")
        return QStringLiteral("coral");
    if (lower == u"medium")
        return QStringLiteral("amber");
    if (lower == u"low")
        return QStringLiteral("sky");
    return QStringLiteral("textTertiary");
}

QString SecurityIncidentItem::actionTone() const
{
    const QString lower = actionLabel.toLower();
    // Substring matches, with the ban tested first: a label holding both "封" and "拦截" is coral,
    // not amber.
    if (lower.contains(u"封") || lower.contains(u"ban"))
        return QStringLiteral("coral");
    if (lower.contains(u"拦截") || lower.contains(u"block"))
        return QStringLiteral("amber");
    return QStringLiteral("textTertiary");
}

// Derived from the tone, so another colour added to actionTone gets 0.9 without a change here.
double SecurityIncidentItem::actionOpacity() const { return actionTone() == u"textTertiary" ? 1.0 : 0.9; }

QString SecurityIncidentItem::machineText() const
{
    // Collecting the parts first keeps the separator out when one of them is empty; with neither,
    // the text is empty.
    QStringList parts;
    if (!ip.isEmpty())
        parts.append(ip);
    if (!hwid.isEmpty())
        parts.append(leadingGraphemes(hwid, 24));
    return parts.join(QStringLiteral(" · "));
}

SecurityIncidentItem SecurityIncidentItem::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "SecurityIncidentItem");
    SecurityIncidentItem i;
    i.id = intFromRealText(o, u"id");
    i.timestamp = scalarText(o, u"timestamp");
    i.reasonCode = scalarText(o, u"reason_code");
    i.reasonLabel = scalarText(o, u"reason_label");
    i.severity = scalarText(o, u"severity");
    i.actionLabel = scalarText(o, u"action_label");
    i.ip = scalarText(o, u"ip");
    i.hwid = scalarText(o, u"hwid");
    i.cardKeyMasked = scalarText(o, u"card_key_masked");
    i.softwareName = scalarText(o, u"software_name");
    i.detail = scalarText(o, u"detail");
    return i;
}

size_t qHash(const SecurityIncidentItem &i, size_t seed) noexcept
{
    // Hashes the same eleven fields that the defaulted operator== compares. Equal items must hash
    // equally, so a value that equality ignores must not be added here.
    return qHashMulti(seed, i.id, i.timestamp, i.reasonCode, i.reasonLabel, i.severity, i.actionLabel, i.ip, i.hwid,
                      i.cardKeyMasked, i.softwareName, i.detail);
}

SecuritySnapshot SecuritySnapshot::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "SecuritySnapshot");
    SecuritySnapshot s;
    s.bannedIPs = intFromRealText(o, u"banned_ips");
    s.bannedHWIDs = intFromRealText(o, u"banned_hwids");
    s.bannedCards = intFromRealText(o, u"banned_cards");
    s.incidentsWindow = intFromRealText(o, u"incidents_window");
    s.incidentsCritical = intFromRealText(o, u"incidents_critical");
    s.incidents7d = intFromRealText(o, u"incidents_7d");
    s.windowHours = intFromRealText(o, u"window_hours");
    s.topReasons = readRecords<SecurityReasonStat>(objectListOrEmpty(o, u"top_reasons"));
    s.recent = readRecords<SecurityIncidentItem>(objectListOrEmpty(o, u"recent"));
    return s;
}

SecurityPage SecurityPage::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "SecurityPage");
    SecurityPage p;
    p.total = intFromRealText(o, u"total");
    p.page = intFromRealText(o, u"page");
    p.size = intFromRealText(o, u"size");
    p.items = readRecords<SecurityIncidentItem>(objectListOrEmpty(o, u"items"));
    return p;
}

std::pair<qint64, QJsonObject> security_detail::openEnvelope(const QJsonValue &value)
{
    if (!value.isObject())
        throw DecodingError("SecurityEnvelope", QString(), DecodingError::Expected::Object, value);
    const QJsonObject o = value.toObject();
    const QJsonValue code = o.value(u"code");
    // A JSON integer only: a real (even 0.0), a numeric text or a missing key fails.
    const QVariant number = code.toVariant();
    // isDouble holds for every JSON number, so the variant's type has to tell 200 from 200.5.
    if (!code.isDouble() || number.typeId() != QMetaType::LongLong)
        throw DecodingError("SecurityEnvelope", QStringLiteral("code"), DecodingError::Expected::Integer, code);
    const QJsonValue data = o.value(u"data");
    // A missing key reads as Undefined, so it fails here just as null does.
    if (!data.isObject())
        throw DecodingError("SecurityEnvelope", QStringLiteral("data"), DecodingError::Expected::Object, data);
    return {number.toLongLong(), data.toObject()};
}
