#pragma once

#include "InstanceListModel.h"
#include "InstanceModels.h"
#include "Payloads.h"
#include "RowActionsViewModel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

/**
 * The instance tab's model: the instances as the back end lists them, the search over them, and the
 * instance operations. Every change reloads the list instead of patching it; the operations return what
 * the screen shows and never throw.
 */
class InstancesViewModel : public RowActionsViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(InstanceListModel *filtered READ filtered CONSTANT)
    Q_PROPERTY(int instanceCount READ instanceCount NOTIFY instancesChanged)
    Q_PROPERTY(int maintenanceCount READ maintenanceCount NOTIFY instancesChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    explicit InstancesViewModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<Instance> &instances() const { return m_instances; }
    [[nodiscard]] InstanceListModel *filtered() const { return m_filtered; }
    [[nodiscard]] int instanceCount() const { return int(m_instances.size()); }
    [[nodiscard]] int maintenanceCount() const;
    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    /// Switches the instance's maintenance to the opposite of what it shows; the text says how it went.
    QCoro::Task<QString> toggleMaintenance(Instance instance, QString message);
    /// Deletes the instance; the text says how it went.
    QCoro::Task<QString> remove(Instance instance);
    /// None when saved, else the error for the editor.
    QCoro::Task<std::optional<QString>> create(InstanceDraft draft);
    QCoro::Task<std::optional<QString>> update(InstanceDraft draft, Instance instance);

    /// The screen's confirmations: run the operation and show its text as an info toast.
    Q_INVOKABLE void confirmMaintenance(const Instance &instance, const QString &message);
    Q_INVOKABLE void confirmDelete(const Instance &instance);

Q_SIGNALS:
    void instancesChanged();
    void searchTextChanged();

protected:
    /// The list shown is the search's: empty when the search (or the back end) leaves no instance.
    QCoro::Task<Publish> fetch() override;

private:
    QCoro::Task<ActionResult> runToggle(const Instance &instance, const QString &message);
    QCoro::Task<ActionResult> runRemove(const Instance &instance);
    QCoro::Task<std::optional<QString>> save(QString path, const InstanceDraft &draft, QString fallback);

    QList<Instance> m_instances;
    QString m_searchText;
    InstanceListModel *m_filtered = nullptr;
};
