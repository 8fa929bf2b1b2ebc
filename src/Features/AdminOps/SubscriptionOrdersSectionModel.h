#pragma once

#include "Lenient.h"
#include "OpsJson.h"
#include "OpsRecords.h"
#include "RecordListModel.h"
#include "OpsSearchSection.h"

#include <QSet>

#include <optional>

/// The service-wide subscription orders: a summary of the current filter, search (sent as "q" on "查询"), status/period/channel
/// filters, the orders in pages of 40 with multiple selection, and the bulk commands.
class SubscriptionOrdersSectionModel : public OpsSearchSection
{
    Q_OBJECT
    QML_ELEMENT
    /// Roles: selected, orderNo, amount, paid, meta (the line under the number), metaParts (its pieces), statusLabel, statusKind ("paid", "pending" or ""), hasId
    /// (an order without one cannot be selected, so no command names it).
    Q_PROPERTY(RowListModel *orders READ orders CONSTANT)
    Q_PROPERTY(QString statusFilter READ statusFilter WRITE setStatusFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString dateRange READ dateRange WRITE setDateRange NOTIFY filtersChanged)
    Q_PROPERTY(QString providerFilter READ providerFilter WRITE setProviderFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool showMoreFilters READ showMoreFilters NOTIFY showMoreFiltersChanged)
    Q_PROPERTY(int extraFilterCount READ extraFilterCount NOTIFY filtersChanged)
    Q_PROPERTY(QString filterChipLabel READ filterChipLabel NOTIFY filterChipChanged)
    Q_PROPERTY(bool filterChipActive READ filterChipActive NOTIFY filterChipChanged)
    Q_PROPERTY(bool showReset READ showReset NOTIFY filterChipChanged)
    /// A command is under way: the command buttons wait.
    Q_PROPERTY(bool sendingCommand READ sendingCommand NOTIFY writesChanged)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY replyChanged)
    Q_PROPERTY(QString paidAmount READ paidAmount NOTIFY replyChanged)
    Q_PROPERTY(QString summaryPill READ summaryPill NOTIFY replyChanged)
    /// {value, label} of the status chips, their counts from the summary.
    Q_PROPERTY(QVariantList statusChips READ statusChips NOTIFY replyChanged)
    /// {key, caption, amount, active} of the three benchmark chips.
    Q_PROPERTY(QVariantList benchmarks READ benchmarks NOTIFY benchmarksChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)

public:
    static constexpr int PageSize = 40;

    explicit SubscriptionOrdersSectionModel(QObject *parent = nullptr);

    [[nodiscard]] RowListModel *orders() const { return m_orders; }
    [[nodiscard]] QString statusFilter() const { return m_status; }
    /// A filter chip: its value and page 1.
    void setStatusFilter(const QString &value);
    [[nodiscard]] QString dateRange() const { return m_dateRange; }
    void setDateRange(const QString &value);
    [[nodiscard]] QString providerFilter() const { return m_provider; }
    void setProviderFilter(const QString &value);
    [[nodiscard]] bool showMoreFilters() const { return m_showMore; }
    [[nodiscard]] int extraFilterCount() const;
    [[nodiscard]] QString filterChipLabel() const;
    [[nodiscard]] bool filterChipActive() const { return m_showMore || extraFilterCount() > 0; }
    [[nodiscard]] bool showReset() const
    {
        return extraFilterCount() > 0 || !m_status.isEmpty() || !searchText().isEmpty();
    }
    [[nodiscard]] bool sendingCommand() const { return writing(QStringLiteral("command")); }
    [[nodiscard]] QString scopeLabel() const;
    [[nodiscard]] QString paidAmount() const;
    [[nodiscard]] QString summaryPill() const;
    [[nodiscard]] QVariantList statusChips() const;
    [[nodiscard]] QVariantList benchmarks() const;
    [[nodiscard]] QSet<qint64> selectedIds() const { return m_orders->marked(OpsOrder::SelectedRole); }
    [[nodiscard]] int selectionCount() const { return int(selectedIds().size()); }
    /// "已选 <n> 笔"
    [[nodiscard]] QString selectionText() const { return QStringLiteral("已选 %1 笔").arg(selectionCount()); }
    /// Every order that can be selected is.
    [[nodiscard]] bool allSelected() const { return selectedIds() == selectableIds(); }

    [[nodiscard]] APIClient::Query query() const;

    Q_INVOKABLE void toggleMoreFilters();
    Q_INVOKABLE void tapBenchmark(const QString &key);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void toggleSelected(int row);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void reconcileRecent() { runOrderCmd(QStringLiteral("reconcile_recent")); }
    Q_INVOKABLE void reconcile() { runOrderCmd(QStringLiteral("reconcile")); }
    // "关单" and "清理": the confirmation, whose "确认" sends the command for the selection then.
    Q_INVOKABLE void askMarkExpired() { askPending(QStringLiteral("mark_expired")); }
    Q_INVOKABLE void askDeleteUnpaid() { askPending(QStringLiteral("delete_unpaid")); }
    Q_INVOKABLE void copyTradeNo(int row);
    /// Sends a command for the current selection.
    void runOrderCmd(const QString &action);

Q_SIGNALS:
    void filtersChanged();
    void showMoreFiltersChanged();
    void filterChipChanged();
    void replyChanged();
    void benchmarksChanged();
    void selectionChanged();

protected:
    QCoro::Task<Publish> fetch() override;
    void publish(const QJsonObject &reply) override;
    /// The one section that says when it has nothing to list.
    [[nodiscard]] bool hasContent() const override { return m_orders->count() > 0; }
    [[nodiscard]] QStringList listFilters() const override;

private:
    void chooseFilters(const QString &status, const QString &dateRange, const QString &provider);
    void setSelection(QSet<qint64> ids);
    void askPending(const QString &action);
    /// The confirmation's texts for a command, with the selection's count now.
    [[nodiscard]] Confirmation::Prompt commandPrompt(const QString &action) const;
    [[nodiscard]] QJsonObject counts() const { return objectOrEmpty(m_summary, u"counts"); }
    [[nodiscard]] QSet<qint64> selectableIds() const;
    QCoro::Task<> sendCommand(WriteClaim claim, QJsonObject body);

    RecordListModel<OpsOrder> *m_orders = nullptr;
    QString m_status;
    QString m_dateRange;
    QString m_provider;
    bool m_showMore = false;
    QJsonObject m_summary;
    /// The command the confirmation asks for: its count follows the selection while it waits.
    QString m_pendingCommand;
};
