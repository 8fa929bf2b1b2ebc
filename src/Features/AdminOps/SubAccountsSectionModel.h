#pragma once

#include "OpsRecords.h"
#include "RecordListModel.h"
#include "OpsSection.h"

#include <QSet>
#include <QVariantList>

#include <optional>

/// The sub-accounts section: the main account's sub-accounts, switching them on and off, deleting one
/// after a confirmation, and the create form with its e-mail code, instances and permissions.
class SubAccountsSectionModel : public OpsSection
{
    Q_OBJECT
    QML_ELEMENT
    /// Roles: title "<username> (#<id>)", username, active, statusText, toggleLabel, hasId (a row without one
    /// offers no write), switching, deleting (that write is under way).
    Q_PROPERTY(RowListModel *items READ items CONSTANT)
    /// Roles: name, selected, hasId (an instance without one cannot be granted).
    Q_PROPERTY(RowListModel *instances READ instances CONSTANT)
    /// {key, label, active} for each permission, in order.
    Q_PROPERTY(QVariantList permissions READ permissions NOTIFY selectedPermsChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY headerTitleChanged)
    Q_PROPERTY(bool showCreate READ showCreate NOTIFY showCreateChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY formChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY formChanged)
    /// The e-mail code or the creation is under way: its button waits.
    Q_PROPERTY(bool sendingCode READ sendingCode NOTIFY writesChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY writesChanged)

public:
    /// The permissions a sub-account can be given, in their order: (key, chip label).
    static const QList<std::pair<QString, QString>> &allPerms();

    explicit SubAccountsSectionModel(QObject *parent = nullptr);
    ~SubAccountsSectionModel() override;

    [[nodiscard]] RowListModel *items() const { return m_items; }
    [[nodiscard]] RowListModel *instances() const { return m_instances; }
    [[nodiscard]] QVariantList permissions() const;
    [[nodiscard]] QString headerTitle() const;
    [[nodiscard]] bool showCreate() const { return m_showCreate; }
    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString &text);
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &text);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &text);
    [[nodiscard]] QString code() const { return m_code; }
    void setCode(const QString &text);
    [[nodiscard]] QSet<qint64> selectedSids() const { return m_instances->marked(OpsGrantableInstance::SelectedRole); }
    [[nodiscard]] const QSet<QString> &selectedPerms() const { return m_selectedPerms; }
    [[nodiscard]] bool sendingCode() const { return writing(QStringLiteral("code")); }
    [[nodiscard]] bool creating() const { return writing(QStringLiteral("create")); }

    /// The "permissions" list of a creation: the instance grants, then the permission keys in order.
    [[nodiscard]] QStringList permissionList() const;

    Q_INVOKABLE void toggleCreate();
    Q_INVOKABLE void toggleInstance(int row);
    Q_INVOKABLE void togglePermission(const QString &key);
    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void create();
    Q_INVOKABLE void toggleActive(int row);
    /// "删除子账号": the confirmation, whose "删除" deletes it.
    Q_INVOKABLE void askDelete(int row);

Q_SIGNALS:
    void headerTitleChanged();
    void showCreateChanged();
    void formChanged();
    void selectedPermsChanged();

protected:
    QCoro::Task<Publish> fetch() override;
    void publish(const QJsonObject &reply) override;

private:
    void setItems(QList<OpsSubAccount> rows);
    void setInstances(QList<OpsGrantableInstance> rows);
    void deleteAccount(qint64 id);
    QCoro::Task<> runSendCode(WriteClaim claim, QString email);
    QCoro::Task<> runCreate(WriteClaim claim, QJsonObject body);
    QCoro::Task<> runToggle(WriteClaim claim, qint64 id, bool active);
    QCoro::Task<> runDelete(WriteClaim claim, qint64 id);

    RecordListModel<OpsSubAccount> *m_items = nullptr;
    RecordListModel<OpsGrantableInstance> *m_instances = nullptr;
    bool m_showCreate = false;
    QString m_username;
    QString m_email;
    QString m_password;
    QString m_code;
    QSet<QString> m_selectedPerms;
};
