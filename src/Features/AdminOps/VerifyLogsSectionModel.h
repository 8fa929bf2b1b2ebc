#pragma once

#include "Lenient.h"
#include "OpsJson.h"
#include "OpsRecords.h"
#include "RecordListModel.h"
#include "OpsSearchSection.h"

/// The verification-log section: three counters, outcome and time-window chips, a keyword search (sent as
/// "keyword" on "查询") and the matching rows in pages of 30, each with its IP address to copy.
class VerifyLogsSectionModel : public OpsSearchSection
{
    Q_OBJECT
    QML_ELEMENT
    /// Roles: passed, outcomeLabel, softwareName, time, reason, keyLine, ip.
    Q_PROPERTY(RowListModel *logs READ logs CONSTANT)
    /// "", "success" or "failed".
    Q_PROPERTY(QString resultFilter READ resultFilter WRITE setResultFilter NOTIFY filtersChanged)
    /// "today", "1h" or "24h".
    Q_PROPERTY(QString timeRange READ timeRange WRITE setTimeRange NOTIFY filtersChanged)
    Q_PROPERTY(qint64 statTotal READ statTotal NOTIFY replyChanged)
    Q_PROPERTY(qint64 statSuccess READ statSuccess NOTIFY replyChanged)
    Q_PROPERTY(qint64 statFailed READ statFailed NOTIFY replyChanged)
    /// The three counters as the screen shows them, in decimal: a count past 2^53 would lose digits as a
    /// JavaScript number.
    Q_PROPERTY(QString statTotalText READ statTotalText NOTIFY replyChanged)
    Q_PROPERTY(QString statSuccessText READ statSuccessText NOTIFY replyChanged)
    Q_PROPERTY(QString statFailedText READ statFailedText NOTIFY replyChanged)

public:
    static constexpr int PageSize = 30;

    explicit VerifyLogsSectionModel(QObject *parent = nullptr);

    [[nodiscard]] RowListModel *logs() const { return m_logs; }
    [[nodiscard]] QString resultFilter() const { return m_resultFilter; }
    /// Sets the outcome filter and returns to page 1.
    void setResultFilter(const QString &value);
    [[nodiscard]] QString timeRange() const { return m_timeRange; }
    /// Sets the time window and returns to page 1.
    void setTimeRange(const QString &value);
    [[nodiscard]] qint64 statTotal() const { return intFromTrimmedDigits(m_stats, u"total"); }
    [[nodiscard]] qint64 statSuccess() const { return intFromTrimmedDigits(m_stats, u"success"); }
    [[nodiscard]] qint64 statFailed() const { return intFromTrimmedDigits(m_stats, u"failed"); }
    [[nodiscard]] QString statTotalText() const { return QString::number(statTotal()); }
    [[nodiscard]] QString statSuccessText() const { return QString::number(statSuccess()); }
    [[nodiscard]] QString statFailedText() const { return QString::number(statFailed()); }

    /// The query of the next load.
    [[nodiscard]] APIClient::Query query() const;

    Q_INVOKABLE void copyIp(int row);

Q_SIGNALS:
    void filtersChanged();
    void replyChanged();

protected:
    QCoro::Task<Publish> fetch() override;
    void publish(const QJsonObject &reply) override;
    [[nodiscard]] QStringList listFilters() const override;

private:
    RecordListModel<OpsVerifyLog> *m_logs = nullptr;
    QString m_resultFilter;
    QString m_timeRange = QStringLiteral("today");
    QJsonObject m_stats;
};
