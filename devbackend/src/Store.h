#pragma once

#include <functional>
#include <memory>
// The back end's whole state, in memory. Every write goes through these records, so the next read shows it.
// The catalogue (instances, cards, announcements, security events, verification log) is one demo tenant's,
// shared by every account; subscriptions, orders and sub-accounts belong to their tenant.

#include "Http.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace devbackend {

enum class Role { Superadmin, Vendor, SubAccount };

struct Account {
    qint64 id = 0;
    QString username;
    QString passwordHash; // empty: cannot sign in
    Role role = Role::Vendor;
    qint64 parentId = 0; // the main account of a sub-account
    QStringList permissions;
    bool active = true;
    QString email;
    QDateTime createdAt;
    // Tenant fields (main accounts)
    QDateTime subExpiresAt;
    QString plan;
    bool onTrial = false;
    qint64 softwareLimit = 0;   // 0: the service default
    qint64 dailyCardLimit = 0;  // 0: the service default
    int demoSoftwareCount = -1; // demo tenants; -1: count the catalogue
};

struct Instance {
    qint64 id = 0;
    QString name;
    QString instanceId;
    QString version;
    qint64 accessCount = 0;
    QString strategy; // "general" or "file_distribution"
    bool maintenanceMode = false;
    QString maintenanceMessage;
    QString secretKey; // the encryption key the editor sets; empty while encryption is off
    bool encryptEnabled = false;
    QString updateContent;
    QDateTime createdAt;
};

struct Card {
    qint64 id = 0;
    QString key;
    QString status; // unused, used, expired, banned
    QString durationUnit;
    qint64 durationValue = 0;
    qint64 unbindCount = 0;
    qint64 unbindLimit = 0; // 0: no limit
    QString hwid;
    QDateTime expireAt;
    QString firstIp;
    qint64 softwareId = 0;
    QDateTime lastSeenAt;
    QString remarks;
    QDateTime bannedAt;
    QDateTime createdAt;
};

struct Announcement {
    qint64 id = 0;
    QString title;
    QString content;
    bool active = true;
    std::optional<qint64> softwareId;
    QDateTime createdAt;
    QDateTime updatedAt;
};

struct Incident {
    qint64 id = 0;
    QDateTime at;
    QString reasonCode;
    QString reasonLabel;
    QString severity;
    QString actionLabel;
    QString ip;
    QString hwid;
    QString cardKey;
    QString softwareName;
    QString detail;
};

struct VerifyLog {
    qint64 id = 0;
    QDateTime at;
    bool success = true;
    QString reasonCode;
    QString reasonDisplay;
    QString cardKey;
    QString ip;
    QString hwid;
    QString softwareName;
};

struct Order {
    qint64 id = 0;
    QString outTradeNo;
    qint64 ownerId = 0;
    QString plan;
    qint64 amountFen = 0;
    QString provider; // wechat, alipay, xunhupay, opcpay, redeem
    QString status;   // pending, paid, expired
    QDateTime createdAt;
    QDateTime paidAt;
};

struct RedemptionCode {
    qint64 id = 0;
    QString code;
    QString plan;
    int days = 0;
    bool used = false;
    QString remark;
    QDateTime createdAt;
    QDateTime usedAt;
    qint64 usedBy = 0;
};

struct BlacklistEntry {
    qint64 id = 0;
    QString deviceFp;
    QString reason;
    QDateTime createdAt;
    QString createdBy;
};

struct Plan {
    QString key;
    QString label;
    qint64 priceFen = 0;
    int days = 0;
    QString tag;
};

struct Session {
    QByteArray id;
    QByteArray csrf;
    qint64 accountId = 0;
    QDateTime expiresAt;
};

struct Batch {
    QStringList keys;
    QDateTime expiresAt;
};

struct MailCode {
    QString code;
    QDateTime expiresAt;
};

enum class UpdateMode { None, Optional, Forced };

class Store
{
public:
    QString origin; // https://127.0.0.1:<port>, known once listening

    QList<Account> accounts;
    qint64 nextAccountId = 1;

    QList<Instance> instances;
    qint64 nextInstanceId = 1;

    QList<Announcement> announcements;
    qint64 nextAnnouncementId = 1;

    QList<Incident> incidents; // newest first
    qint64 nextIncidentId = 1;
    QMap<QString, QDateTime> bannedIps;
    QMap<QString, QDateTime> bannedHwids;

    QList<VerifyLog> verifyLogs; // newest first

    QList<Plan> plans;
    QList<Order> orders; // newest first
    qint64 nextOrderId = 1;

    QList<RedemptionCode> redemptionCodes; // newest first
    qint64 nextRedemptionId = 1;

    QList<BlacklistEntry> deviceBlacklist;
    qint64 nextBlacklistId = 1;

    QHash<QByteArray, Session> sessions;
    QHash<QByteArray, Batch> batches;
    QHash<QString, MailCode> mailCodes; // by e-mail
    int unreadFeedback = 0;

    UpdateMode updateMode = UpdateMode::Optional;

    // Test hooks: replies to these paths wait, oldest first, until a test releases them.
    QSet<QString> heldPaths;
    QList<std::function<void()>> heldReplies;
    QString latestVersion = QStringLiteral("1.9.0");

    QDateTime startedAt = QDateTime::currentDateTimeUtc();

    // Accounts
    Account *account(qint64 id);
    Account *accountByName(const QString &username);
    Account *tenantOf(const Account &a); // the main account: itself or its parent

    // Instances
    Instance *instance(qint64 id);
    QString instanceName(qint64 id) const;

    // Cards: kept in ascending id order, with an index by key.
    [[nodiscard]] const std::vector<Card> &cards() const { return m_cards; }
    Card *cardByKey(const QString &key);
    bool hasCardKey(const QString &key) const { return m_cardIndex.contains(key); }
    void addCard(Card card); // assigns the id
    void reserveCards(qsizetype n)
    {
        m_cards.reserve(size_t(n));
        m_cardIndex.reserve(n);
    }
    int removeCards(const QSet<QString> &keys);
    int removeCardsOfInstance(qint64 softwareId);
    // Drops the kept export and, once the present request is over, starts building the new one off the main
    // thread, so the next export read finds it ready (or joins its build).
    void cardsChanged();
    void instancesChanged() { cardsChanged(); } // card rows carry the instance name
    const QByteArray &cardsJson();              // the export, rebuilt only after a change
    // The export as a reply: the kept bytes at once, else the build of the present state (started now when
    // none is under way) answers it, so a large list holds up no other request.
    HttpResponse cardsExportReply();
    // True while the kept export is that of the present state.
    [[nodiscard]] bool exportReady() const { return !m_cardsJson.isEmpty(); }
    QMap<QString, qint64> cardCounts() const;

    // Subscription of a tenant
    void extendSubscription(Account &tenant, int days, const QString &plan);

    // Ends every session of the account, and of its sub-accounts when it is a main account.
    int endSessionsOf(qint64 accountId);

private:
    std::vector<Card> m_cards;
    QHash<QString, qsizetype> m_cardIndex;
    qint64 m_nextCardId = 1;
    QByteArray m_cardsJson;
    quint64 m_cardsVersion = 0;
    // Replies waiting for the export build of this version.
    struct ExportBuild {
        quint64 version = 0;
        QList<std::function<void(const HttpResponse &)>> waiting;
    };
    std::shared_ptr<ExportBuild> m_exportBuild;
    bool m_buildQueued = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(); // queued work runs only while the store lives
    // The build of the present state: the one under way, else a new one from a snapshot of the cards.
    std::shared_ptr<ExportBuild> exportBuild();
    void reindexCards();
};

// JSON string literal of a text (quotes included), for the hand-written card export.
void appendJsonString(QByteArray &out, const QString &text);

// The card export's bytes: the cards in order, each with its instance's name from `names`.
[[nodiscard]] QByteArray serializeCards(const std::vector<Card> &cards, const QHash<qint64, QString> &names);

} // namespace devbackend
