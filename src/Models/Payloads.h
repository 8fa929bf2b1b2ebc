#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the editor and form sheets fill and the screen models send. Nothing is trimmed or validated here;
// the screen models add "csrf_token", "action" and ids themselves.

/// The instance editor's form.
struct InstanceDraft {
    Q_GADGET
    QML_VALUE_TYPE(instanceDraft)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString strategy MEMBER strategy)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QString updateContent MEMBER updateContent)
    Q_PROPERTY(bool encryptEnabled MEMBER encryptEnabled)
    Q_PROPERTY(QString encryptKey MEMBER encryptKey)
    Q_PROPERTY(bool maintenanceMode MEMBER maintenanceMode)
    Q_PROPERTY(QString maintenanceMessage MEMBER maintenanceMessage)

public:
    QString name;
    QString strategy;
    QString version;
    QString updateContent;
    bool encryptEnabled = false;
    QString encryptKey;
    bool maintenanceMode = false;
    QString maintenanceMessage;

    /// The form fields of an instance creation or edit.
    [[nodiscard]] QMap<QString, QString> fields() const;
    friend bool operator==(const InstanceDraft &, const InstanceDraft &) = default;
};

/// The batch generation form.
struct CardGenerateRequest {
    Q_GADGET
    QML_VALUE_TYPE(cardGenerateRequest)
    Q_PROPERTY(QVariant softwareID READ softwareIDForQml WRITE setSoftwareIDForQml)
    Q_PROPERTY(qint64 amount MEMBER amount)
    Q_PROPERTY(QString prefix MEMBER prefix)
    Q_PROPERTY(QString durationUnit MEMBER durationUnit)
    Q_PROPERTY(QString durationValue MEMBER durationValue)
    Q_PROPERTY(QString unbindLimit MEMBER unbindLimit)
    Q_PROPERTY(QString remarks MEMBER remarks)

public:
    std::optional<qint64> softwareID;
    qint64 amount = 0;
    QString prefix;
    QString durationUnit;
    QString durationValue;
    QString unbindLimit;
    QString remarks;

    [[nodiscard]] QVariant softwareIDForQml() const;
    void setSoftwareIDForQml(const QVariant &id);

    /// The form fields of a batch generation (always the same eight keys).
    [[nodiscard]] QMap<QString, QString> fields() const;
    friend bool operator==(const CardGenerateRequest &, const CardGenerateRequest &) = default;
};

/// The import form, for the preview and the confirmation alike.
struct CardImportRequest {
    Q_GADGET
    QML_VALUE_TYPE(cardImportRequest)
    Q_PROPERTY(QVariant softwareID READ softwareIDForQml WRITE setSoftwareIDForQml)
    Q_PROPERTY(QString durationUnit MEMBER durationUnit)
    Q_PROPERTY(QString durationValue MEMBER durationValue)
    Q_PROPERTY(QString keysText MEMBER keysText)

public:
    std::optional<qint64> softwareID;
    QString durationUnit;
    QString durationValue;
    QString keysText; ///< as typed, line breaks included

    [[nodiscard]] QVariant softwareIDForQml() const;
    void setSoftwareIDForQml(const QVariant &id);

    /// The form fields of an import (always the same four keys).
    [[nodiscard]] QMap<QString, QString> fields() const;
    friend bool operator==(const CardImportRequest &, const CardImportRequest &) = default;
};

/// The announcement editor's content.
struct AnnouncementDraft {
    Q_GADGET
    QML_VALUE_TYPE(announcementDraft)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(bool isActive MEMBER isActive)
    Q_PROPERTY(QVariant softwareID READ softwareIDForQml WRITE setSoftwareIDForQml)

public:
    QString title;
    QString content;
    bool isActive = false;
    std::optional<qint64> softwareID;

    [[nodiscard]] QVariant softwareIDForQml() const;
    void setSoftwareIDForQml(const QVariant &id);

    /// The JSON body of an announcement creation or update; "software_id" only when linked.
    [[nodiscard]] QJsonObject body() const;
    friend bool operator==(const AnnouncementDraft &, const AnnouncementDraft &) = default;
};
