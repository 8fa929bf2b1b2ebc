#pragma once

#include "APIError.h"
#include "Lenient.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// One entry of the most frequent blocking reasons.
struct SecurityReasonStat {
    Q_GADGET
    QML_VALUE_TYPE(securityReasonStat)
    Q_PROPERTY(QString reasonCode MEMBER reasonCode CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(qint64 count MEMBER count CONSTANT)

public:
    QString reasonCode; ///< also the entry's identity
    QString label;
    qint64 count = 0;

    [[nodiscard]] QString id() const { return reasonCode; }
    /// The label, or the reason code when the label is empty.
    [[nodiscard]] QString displayName() const { return label.isEmpty() ? reasonCode : label; }

    [[nodiscard]] static SecurityReasonStat fromJson(const QJsonValue &value);
    friend bool operator==(const SecurityReasonStat &, const SecurityReasonStat &) = default;
};

/// One security incident, with the display rules of its row.
struct SecurityIncidentItem {
    Q_GADGET
    QML_VALUE_TYPE(securityIncidentItem)

public:
    qint64 id = 0;
    QString timestamp;
    QString reasonCode;
    QString reasonLabel;
    QString severity;
    QString actionLabel;
    QString ip;
    QString hwid;
    QString cardKeyMasked;
    QString softwareName;
    QString detail;

    /// The reason label, or the reason code when the label is empty.
    [[nodiscard]] QString title() const { return reasonLabel.isEmpty() ? reasonCode : reasonLabel; }
    /// "严重", "高", "中", "低", the severity as received, or "事件" when it is empty.
    [[nodiscard]] QString severityLabel() const;
    /// The name of the Palette colour of the severity ("coral", "amber", "sky", "textTertiary").
    [[nodiscard]] QString severityTone() const;
    /// The Palette colour of the action label and its opacity: a ban coral, a block amber, else tertiary.
    [[nodiscard]] QString actionTone() const;
    [[nodiscard]] double actionOpacity() const;
    /// The IP address and the first 24 characters of the machine code, joined by " · ".
    [[nodiscard]] QString machineText() const;

    [[nodiscard]] static SecurityIncidentItem fromJson(const QJsonValue &value);
    friend bool operator==(const SecurityIncidentItem &, const SecurityIncidentItem &) = default;
};
[[nodiscard]] size_t qHash(const SecurityIncidentItem &item, size_t seed = 0) noexcept;

/// The summary of bans and incidents.
struct SecuritySnapshot {
    Q_GADGET
    QML_VALUE_TYPE(securitySnapshot)
    Q_PROPERTY(qint64 bannedIPs MEMBER bannedIPs CONSTANT)
    Q_PROPERTY(qint64 bannedHWIDs MEMBER bannedHWIDs CONSTANT)
    Q_PROPERTY(qint64 bannedCards MEMBER bannedCards CONSTANT)
    Q_PROPERTY(qint64 incidentsWindow MEMBER incidentsWindow CONSTANT)
    Q_PROPERTY(qint64 incidentsCritical MEMBER incidentsCritical CONSTANT)
    Q_PROPERTY(qint64 incidents7d MEMBER incidents7d CONSTANT)
    Q_PROPERTY(qint64 windowHours MEMBER windowHours CONSTANT)
    // The counts the screen shows, as text: a JavaScript number rounds counts beyond 2^53.
    Q_PROPERTY(QString bannedIPsText READ bannedIPsText CONSTANT)
    Q_PROPERTY(QString bannedHWIDsText READ bannedHWIDsText CONSTANT)
    Q_PROPERTY(QString bannedCardsText READ bannedCardsText CONSTANT)
    Q_PROPERTY(QString incidentsWindowText READ incidentsWindowText CONSTANT)
    Q_PROPERTY(QString incidents7dText READ incidents7dText CONSTANT)

public:
    qint64 bannedIPs = 0;
    qint64 bannedHWIDs = 0;
    qint64 bannedCards = 0;
    qint64 incidentsWindow = 0;
    qint64 incidentsCritical = 0;
    qint64 incidents7d = 0;
    qint64 windowHours = 0;
    QList<SecurityReasonStat> topReasons;
    QList<SecurityIncidentItem> recent; ///< decoded, never shown

    [[nodiscard]] QString bannedIPsText() const { return QString::number(bannedIPs); }
    [[nodiscard]] QString bannedHWIDsText() const { return QString::number(bannedHWIDs); }
    [[nodiscard]] QString bannedCardsText() const { return QString::number(bannedCards); }
    [[nodiscard]] QString incidentsWindowText() const { return QString::number(incidentsWindow); }
    [[nodiscard]] QString incidents7dText() const { return QString::number(incidents7d); }

    [[nodiscard]] static SecuritySnapshot fromJson(const QJsonValue &value);
    friend bool operator==(const SecuritySnapshot &, const SecuritySnapshot &) = default;
};

/// One page of incidents.
struct SecurityPage {
    qint64 total = 0;
    qint64 page = 0;
    qint64 size = 0;
    QList<SecurityIncidentItem> items;

    [[nodiscard]] static SecurityPage fromJson(const QJsonValue &value);
    friend bool operator==(const SecurityPage &, const SecurityPage &) = default;
};

namespace security_detail {
/// The envelope's "code" and "data", read strictly; throws DecodingError.
[[nodiscard]] std::pair<qint64, QJsonObject> openEnvelope(const QJsonValue &value);
} // namespace security_detail

/// The {"code", "data"} wrapper of the security endpoints. Unlike other replies it is read strictly: "code"
/// must be a JSON integer and "data" an object, or the whole reply fails. "code" is never looked at.
template<typename Payload> struct SecurityEnvelope {
    qint64 code = 0;
    Payload data;

    [[nodiscard]] static SecurityEnvelope fromJson(const QJsonValue &value)
    {
        auto [code, data] = security_detail::openEnvelope(value);
        return SecurityEnvelope{code, Payload::fromJson(data)};
    }
};
