#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// One instance (a registered software product) of the instance list.
struct Instance {
    Q_GADGET
    QML_VALUE_TYPE(instance)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString instanceID MEMBER instanceID CONSTANT)
    Q_PROPERTY(QString version MEMBER version CONSTANT)
    Q_PROPERTY(qint64 accessCount MEMBER accessCount CONSTANT)
    Q_PROPERTY(QString strategy MEMBER strategy CONSTANT)
    Q_PROPERTY(bool maintenanceMode MEMBER maintenanceMode CONSTANT)
    Q_PROPERTY(QString secretKey MEMBER secretKey CONSTANT)
    Q_PROPERTY(bool encryptEnabled MEMBER encryptEnabled CONSTANT)
    Q_PROPERTY(QString updateContent MEMBER updateContent CONSTANT)
    Q_PROPERTY(QString maintenanceMessage MEMBER maintenanceMessage CONSTANT)
    Q_PROPERTY(QString strategyLabel READ strategyLabel CONSTANT)

public:
    qint64 id = 0;
    QString name;
    QString instanceID;
    QString version;
    qint64 accessCount = 0;
    QString strategy; ///< "general" or "file_distribution"
    bool maintenanceMode = false;
    QString secretKey;
    bool encryptEnabled = false;
    QString updateContent;
    QString maintenanceMessage;

    /// "文件分发", "通用验证", or the strategy word itself.
    [[nodiscard]] QString strategyLabel() const;

    [[nodiscard]] static Instance fromJson(const QJsonValue &value);
    friend bool operator==(const Instance &, const Instance &) = default;
};
[[nodiscard]] size_t qHash(const Instance &instance, size_t seed = 0) noexcept;

/// An instance as the pickers offer it: its id and name.
struct InstanceRef {
    Q_GADGET
    QML_VALUE_TYPE(instanceRef)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)

public:
    qint64 id = 0;
    QString name;

    friend bool operator==(const InstanceRef &, const InstanceRef &) = default;
};
[[nodiscard]] size_t qHash(const InstanceRef &ref, size_t seed = 0) noexcept;

/// The reply of the short instance list: its "items", or the reply itself when it names one instance.
struct InstanceLookupResponse {
    Q_GADGET
    QML_VALUE_TYPE(instanceLookupResponse)
    Q_PROPERTY(QVariantList items READ itemsForQml CONSTANT)

public:
    QList<InstanceRef> items;

    [[nodiscard]] QVariantList itemsForQml() const;

    /// Throws DecodingError when the reply is not an object or its "items" is not a list of objects.
    [[nodiscard]] static InstanceLookupResponse fromJson(const QJsonValue &value);
    friend bool operator==(const InstanceLookupResponse &, const InstanceLookupResponse &) = default;
};
