#pragma once

#include "Lenient.h"
#include "OpsJson.h"
#include "OpsRecords.h"
#include "RecordListModel.h"
#include "OpsSection.h"

/// The service host's resources and the sizes of its database tables, as the back end reports them.
/// Read-only; only the center's reload button reloads it.
class SystemMonitorSectionModel : public OpsSection
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uptime READ uptime NOTIFY dataChanged)
    Q_PROPERTY(QString cpu READ cpu NOTIFY dataChanged)
    Q_PROPERTY(QString ram READ ram NOTIFY dataChanged)
    Q_PROPERTY(QString ramDetail READ ramDetail NOTIFY dataChanged)
    Q_PROPERTY(QString disk READ disk NOTIFY dataChanged)
    Q_PROPERTY(QString diskDetail READ diskDetail NOTIFY dataChanged)
    /// Whether the reply's "db_stats" is an object (an empty one too).
    Q_PROPERTY(bool hasTables READ hasTables NOTIFY dataChanged)
    /// One row per table, by code point of its name. Roles: name, size.
    Q_PROPERTY(RowListModel *tables READ tables CONSTANT)

public:
    explicit SystemMonitorSectionModel(QObject *parent = nullptr);

    [[nodiscard]] QString uptime() const { return QStringLiteral("运行时长：") + textOrJson(m_data, u"uptime_str"); }
    [[nodiscard]] QString cpu() const { return textOrJson(m_data, u"cpu_percent") + u'%'; }
    [[nodiscard]] QString ram() const { return textOrJson(m_data, u"ram_percent") + u'%'; }
    [[nodiscard]] QString ramDetail() const;
    [[nodiscard]] QString disk() const { return textOrJson(m_data, u"disk_percent") + u'%'; }
    [[nodiscard]] QString diskDetail() const;
    [[nodiscard]] bool hasTables() const { return m_data.value(QStringLiteral("db_stats")).isObject(); }
    [[nodiscard]] RowListModel *tables() const { return m_tables; }

Q_SIGNALS:
    void dataChanged();

protected:
    QCoro::Task<Publish> fetch() override;
    void publish(const QJsonObject &reply) override;
    /// The center's reload counter alone.
    [[nodiscard]] QString composeKey() const override { return QString::number(reloadTick()); }

private:
    RecordListModel<OpsTableSize> *m_tables = nullptr;
    QJsonObject m_data;
};
