#pragma once

#include "LoadableViewModel.h"
#include "SecurityLists.h"
#include "SecurityModels.h"

#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

/**
 * The security tab's state: the summary and the first page of incidents, loaded together, and the denied
 * state of an account that may not see security events (an HTTP 403 of either request), which counts as
 * loaded rather than as an error. The texts the screen draws from the summary are worked out here.
 */
class SecurityCenterViewModel : public LoadableViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
    /// All zeros while there is none.
    Q_PROPERTY(SecuritySnapshot snapshot READ snapshotOrEmpty NOTIFY snapshotChanged)
    Q_PROPERTY(SecurityIncidentListModel *incidents READ incidents CONSTANT)
    Q_PROPERTY(SecurityReasonListModel *reasons READ reasons CONSTANT)
    Q_PROPERTY(bool permissionDenied READ permissionDenied NOTIFY permissionDeniedChanged)

    Q_PROPERTY(QString subtitle READ subtitle NOTIFY snapshotChanged)
    Q_PROPERTY(QString postureTitle READ postureTitle NOTIFY snapshotChanged)
    Q_PROPERTY(QString postureDetail READ postureDetail NOTIFY snapshotChanged)
    Q_PROPERTY(QString postureIcon READ postureIcon NOTIFY snapshotChanged)
    /// The name of the Palette colour of the posture.
    Q_PROPERTY(QString postureTone READ postureTone NOTIFY snapshotChanged)
    Q_PROPERTY(QString riskPillText READ riskPillText NOTIFY snapshotChanged)
    Q_PROPERTY(QString riskPillTone READ riskPillTone NOTIFY snapshotChanged)

public:
    static constexpr const char *SummaryPath = "/admin/ban_center/data";
    static constexpr const char *IncidentsPath = "/admin/ban_center/incidents";

    /// The posture card's one-word summary of the state.
    struct Posture {
        QString title;
        QString detail;
        QString icon;
        QString tone;
    };

    explicit SecurityCenterViewModel(QObject *parent = nullptr);
    ~SecurityCenterViewModel() override;

    [[nodiscard]] const std::optional<SecuritySnapshot> &snapshot() const { return m_snapshot; }
    [[nodiscard]] bool hasSnapshot() const { return m_snapshot.has_value(); }
    [[nodiscard]] SecuritySnapshot snapshotOrEmpty() const { return m_snapshot.value_or(SecuritySnapshot()); }
    [[nodiscard]] SecurityIncidentListModel *incidents() const { return m_incidents; }
    [[nodiscard]] SecurityReasonListModel *reasons() const { return m_reasons; }
    [[nodiscard]] bool permissionDenied() const { return m_permissionDenied; }

    /// The hours the summary covers: its window when longer than 24, otherwise 24.
    [[nodiscard]] qint64 hourFigure() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] Posture posture() const;
    [[nodiscard]] QString postureTitle() const { return posture().title; }
    [[nodiscard]] QString postureDetail() const { return posture().detail; }
    [[nodiscard]] QString postureIcon() const { return posture().icon; }
    [[nodiscard]] QString postureTone() const { return posture().tone; }
    [[nodiscard]] QString riskPillText() const;
    [[nodiscard]] QString riskPillTone() const;

    /// What stamps each published load, which the incidents' ages count to; the wall clock unless a test sets one.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // For the screen renderer: the states a load ends in, from recorded replies.
    Q_INVOKABLE void showReplies(const QJsonValue &summary, const QJsonValue &incidents);
    Q_INVOKABLE void showDenied();
    Q_INVOKABLE void showFailure(const QString &message);

Q_SIGNALS:
    void snapshotChanged();
    void permissionDeniedChanged();

protected:
    QCoro::Task<Publish> fetch() override;

private:
    Publish loadedStep(SecuritySnapshot snapshot, QList<SecurityIncidentItem> incidents);
    Publish deniedStep();

    std::optional<SecuritySnapshot> m_snapshot;
    SecurityIncidentListModel *m_incidents;
    SecurityReasonListModel *m_reasons;
    bool m_permissionDenied = false;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
};
