#pragma once

#include "OpsJson.h"
#include "OpsRecords.h"
#include "RecordListModel.h"
#include "OpsSearchSection.h"

#include <QSet>

#include <optional>

/// Every tenant of the service: a local search (by name or id, as it is typed), subscription days, ban and unban,
/// quotas and a password reset. At most 60 cards are drawn.
class TenantsManageSectionModel : public OpsSearchSection
{
    Q_OBJECT
    QML_ELEMENT
    /// The first 60 matches. Roles: title, detail, pillText, pillKind ("banned", "active", "expired"),
    /// active, editing, hasId (a tenant without one offers no write), adjusting, banning, savingQuotas, resetting (that write is under way).
    Q_PROPERTY(RowListModel *tenants READ tenants CONSTANT)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY usersChanged)
    Q_PROPERTY(QString customDaysInput READ customDaysInput WRITE setCustomDaysInput NOTIFY inputsChanged)
    Q_PROPERTY(QString swLimitInput READ swLimitInput WRITE setSwLimitInput NOTIFY inputsChanged)
    Q_PROPERTY(QString cardLimitInput READ cardLimitInput WRITE setCardLimitInput NOTIFY inputsChanged)
    Q_PROPERTY(QString newPwInput READ newPwInput WRITE setNewPwInput NOTIFY inputsChanged)

public:
    static constexpr int MaxCards = 60;

    explicit TenantsManageSectionModel(QObject *parent = nullptr);

    [[nodiscard]] RowListModel *tenants() const { return m_tenants; }
    [[nodiscard]] const QList<OpsTenant> &users() const { return m_users; }
    [[nodiscard]] QString headerTitle() const { return QStringLiteral("租户管理 (%1)").arg(m_users.size()); }
    [[nodiscard]] QString customDaysInput() const { return m_customDays; }
    void setCustomDaysInput(const QString &text);
    [[nodiscard]] QString swLimitInput() const { return m_swLimit; }
    void setSwLimitInput(const QString &text);
    [[nodiscard]] QString cardLimitInput() const { return m_cardLimit; }
    void setCardLimitInput(const QString &text);
    [[nodiscard]] QString newPwInput() const { return m_newPw; }
    void setNewPwInput(const QString &text);
    [[nodiscard]] std::optional<qint64> editingUid() const;

    /// The tenants that match the search, in list order (all of them).
    [[nodiscard]] QList<OpsTenant> filtered() const;

    /// "+30天" and "+90天" (row of the drawn cards).
    Q_INVOKABLE void adjustBy(int row, int days);
    Q_INVOKABLE void adjustCustom(int row);
    Q_INVOKABLE void toggleBan(int row);
    Q_INVOKABLE void toggleSettings(int row);
    Q_INVOKABLE void saveQuotas(int row);
    /// "重置密码": the confirmation, whose "确认重置" resets to the password typed now.
    Q_INVOKABLE void askReset(int row);
    /// Sends a day adjustment; ignored while a write for the same tenant is under way (a second tap).
    void adjustDays(qint64 id, qint64 days);

Q_SIGNALS:
    void usersChanged();
    void inputsChanged();

protected:
    QCoro::Task<Publish> fetch() override;
    void publish(const QJsonObject &reply) override;
    void searchMoved() override { refilter(); }

private:
    void setUsers(QList<OpsTenant> users);
    void refilter();
    void resetPassword(qint64 id, QString password);
    QCoro::Task<> sendAdjust(WriteClaim claim, qint64 id, qint64 days);
    QCoro::Task<> sendBan(WriteClaim claim, qint64 id, bool wasActive);
    QCoro::Task<> sendQuotas(WriteClaim claim, qint64 id, qint64 software, qint64 cards);
    QCoro::Task<> sendReset(WriteClaim claim, qint64 id, QString password);

    RecordListModel<OpsTenant> *m_tenants = nullptr;
    QList<OpsTenant> m_users;
    QString m_customDays = QStringLiteral("30");
    QString m_swLimit;
    QString m_cardLimit;
    QString m_newPw;
};
