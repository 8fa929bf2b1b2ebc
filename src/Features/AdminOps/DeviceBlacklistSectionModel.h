#pragma once

#include "OpsJson.h"
#include "OpsRecords.h"
#include "RecordListModel.h"
#include "OpsSection.h"

/// The service-wide blacklist of device fingerprints: an add form and a remove button per entry.
class DeviceBlacklistSectionModel : public OpsSection
{
    Q_OBJECT
    QML_ELEMENT
    /// Roles: fingerprint, reasonLine, hasId (an entry without one cannot be removed), removing (its removal is
    /// under way).
    Q_PROPERTY(RowListModel *items READ items CONSTANT)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY headerTitleChanged)
    Q_PROPERTY(QString fpInput READ fpInput WRITE setFpInput NOTIFY inputsChanged)
    Q_PROPERTY(QString reasonInput READ reasonInput WRITE setReasonInput NOTIFY inputsChanged)
    /// An addition is under way: "封禁" waits for it.
    Q_PROPERTY(bool adding READ adding NOTIFY writesChanged)

public:
    explicit DeviceBlacklistSectionModel(QObject *parent = nullptr);

    [[nodiscard]] RowListModel *items() const { return m_items; }
    [[nodiscard]] QString headerTitle() const
    {
        return QStringLiteral("全局设备指纹黑名单 (%1)").arg(m_items->count());
    }
    [[nodiscard]] QString fpInput() const { return m_fp; }
    void setFpInput(const QString &text);
    [[nodiscard]] QString reasonInput() const { return m_reason; }
    void setReasonInput(const QString &text);
    [[nodiscard]] bool adding() const { return writing(QStringLiteral("add")); }

    Q_INVOKABLE void add();
    Q_INVOKABLE void remove(int row);

Q_SIGNALS:
    void headerTitleChanged();
    void inputsChanged();

protected:
    QCoro::Task<Publish> fetch() override;
    void publish(const QJsonObject &reply) override;

private:
    void setItems(QList<OpsBlacklistEntry> rows);
    QCoro::Task<> sendAdd(WriteClaim claim, QJsonObject body);
    QCoro::Task<> sendRemove(WriteClaim claim, qint64 id);

    RecordListModel<OpsBlacklistEntry> *m_items = nullptr;
    QString m_fp;
    QString m_reason;
};
