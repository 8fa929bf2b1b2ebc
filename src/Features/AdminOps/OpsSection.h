#pragma once

#include "APIClient.h"
#include "ActionToast.h"
#include "Confirmation.h"
#include "LoadableViewModel.h"
#include "RecordListModel.h"
#include "ToastCenter.h"
#include "WriteGate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

/**
 * What every operations-center section shares. A section loads when it comes on screen and again each
 * time its reload key changes (the center's reloadTick, its own localTick and, for a section with
 * filters, each filter value). It loads through LoadableViewModel in its superseding mode: a new key
 * supersedes the load that runs, which then ends silently (it writes nothing, shows no error and leaves
 * isLoading to the load that replaced it). Failures go through handleOpsError as toasts, never to
 * errorMessage; after a failure the last data stay.
 *
 * A subclass implements fetch(), which sends its requests through loadRequests() (so they belong to the load
 * and are aborted with it) and gives the step that publishes the reply; a fetch that publishes
 * part of a load early does so only while currentLoad() lives. Writes run through a WriteContext: they
 * outlive the section, and their toast still shows. Its lists come from showRows(), so that a write
 * beginning or ending shows on their rows.
 */
class OpsSection : public LoadableViewModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_UNCREATABLE("OpsSection is the base of the operations-center sections")
    Q_PROPERTY(int reloadTick READ reloadTick WRITE setReloadTick NOTIFY reloadTickChanged)
    Q_PROPERTY(int localTick READ localTick NOTIFY localTickChanged)
    Q_PROPERTY(QString reloadKey READ reloadKey NOTIFY reloadKeyChanged)
    /// False keeps the section from loading by itself when it is built (the screen renderer fills it instead).
    Q_PROPERTY(bool autoLoad READ autoLoad WRITE setAutoLoad NOTIFY autoLoadChanged)
    /// What waits for the user's yes; the section's list shows it as the alert.
    Q_PROPERTY(Confirmation *confirmation READ confirmation CONSTANT)

public:
    explicit OpsSection(QObject *parent = nullptr);
    ~OpsSection() override;

    [[nodiscard]] int reloadTick() const { return m_reloadTick; }
    void setReloadTick(int tick);
    [[nodiscard]] int localTick() const { return m_localTick; }
    [[nodiscard]] QString reloadKey() const { return composeKey(); }
    [[nodiscard]] bool autoLoad() const { return m_autoLoad; }
    void setAutoLoad(bool on);
    [[nodiscard]] Confirmation *confirmation() const { return m_confirmation; }

    /// The section came on screen: its first load. Later calls do nothing.
    Q_INVOKABLE void start();
    /// For the screen renderer: shows a reply as a finished load would, without sending anything.
    Q_INVOKABLE void present(const QJsonObject &reply);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void reloadTickChanged();
    void localTickChanged();
    void reloadKeyChanged();
    void autoLoadChanged();
    /// A write began or ended (see claimWrite).
    void writesChanged();

protected:
    enum class Method { Post, Put, Patch };

    /// What a write needs after the section may be gone: whether it lives.
    class WriteContext
    {
    public:
        /// Sends a JSON write once; the reply body, or none after reporting the failure.
        QCoro::Task<std::optional<QByteArray>> send(Method method, QString path, QJsonObject body) const;
        /// Sends a DELETE once; whether it succeeded (a failure is reported).
        QCoro::Task<bool> remove(QString path) const;
        [[nodiscard]] bool alive() const { return m_alive.alive(); }

    private:
        friend class OpsSection;
        explicit WriteContext(LifetimeToken alive) : m_alive(std::move(alive)) {}
        LifetimeToken m_alive;
    };

    /// A write under way; it is handed to the write's coroutine, whose end releases it. The press that started
    /// it is held with it: a double tap of that control writes once.
    using WriteClaim = WriteGate::Claim;

    /// Claims the submission of a form of the section: an empty claim (send nothing) while it runs.
    [[nodiscard]] WriteClaim claimWrite(const QString &key) { return m_gate.claim(key); }
    /// Claims a write on one row of that kind: its rows show it (see showRows) while it runs.
    [[nodiscard]] WriteClaim claimRowWrite(QStringView action, qint64 id) { return m_gate.claimRow(action, id); }
    /// Claims a write that nothing but its control's press refuses.
    [[nodiscard]] WriteClaim claimAnyWrite() { return m_gate.claimAny(); }
    /// Whether claimWrite would give a claim now: checked before the input, so a refused submission says nothing.
    [[nodiscard]] bool mayWrite(const QString &key) const { return !m_gate.running(key); }
    [[nodiscard]] bool writing(const QString &key) const { return m_gate.running(key); }

    /**
     * A list of the section, owned by it. Each (state role, write kind) of `writes` marks the rows whose write of
     * that kind (claimRowWrite) runs, by itself.
     */
    template<typename Record>
    [[nodiscard]] RecordListModel<Record> *showRows(const QList<std::pair<int, QString>> &writes = {})
    {
        auto *rows = new RecordListModel<Record>(this);
        followWrites(rows, writes);
        return rows;
    }

    /// Publishes a reply the way fetch() does after reading it (the renderer's present()).
    virtual void publish(const QJsonObject &reply) = 0;
    /// The filter values of the reload key, in their order; none for a section without filters.
    [[nodiscard]] virtual QStringList keyFilters() const { return {}; }
    /// reloadTick-localTick, then "-" and each filter value.
    [[nodiscard]] virtual QString composeKey() const;

    /// A value of the key may have changed: reloads when the key did.
    void keyMayHaveChanged();
    /// After a successful change: the section's own counter moves, which reloads it.
    void bumpLocalTick();
    [[nodiscard]] WriteContext writeContext() const;
    void showError(const QString &text) const;

    /// The shared client, for the writes (they belong to no load).
    [[nodiscard]] static APIClient &client() { return *APIClient::shared(); }
    /// GET through `api` of a reply that must be one JSON object.
    static QCoro::Task<QJsonObject> readObject(ScopedClient api, QString path, ScopedClient::Query query = {});

private:
    void startLoad();
    void followWrites(RowListModel *rows, const QList<std::pair<int, QString>> &writes);

    int m_reloadTick = 0;
    int m_localTick = 0;
    bool m_autoLoad = true;
    bool m_started = false;
    QString m_key;
    Confirmation *m_confirmation = new Confirmation(this);
    WriteGate m_gate{lifetime()};
};
