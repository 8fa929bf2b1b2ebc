#pragma once

#include "InstanceModels.h"
#include "InstancesViewModel.h"
#include "RowScreenState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

/**
 * The instance tab's view state: which sheet is up and for which instance, the maintenance notice being
 * typed, and what each sheet action does. A quick action that opens another sheet waits for the quick
 * sheet to slide away first (handOff), and is dropped with the screen.
 */
class InstancesScreenState : public RowScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(InstancesViewModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorChanged)
    /// The instance being edited; null for a new one.
    Q_PROPERTY(QVariant editorInstance READ editorInstance NOTIFY editorChanged)
    Q_PROPERTY(bool maintenanceOpen READ maintenanceOpen NOTIFY maintenanceTargetChanged)
    /// The instance of the maintenance sheet, or null.
    Q_PROPERTY(QVariant maintenanceTarget READ maintenanceTarget NOTIFY maintenanceTargetChanged)
    Q_PROPERTY(
        QString maintenanceMessage READ maintenanceMessage WRITE setMaintenanceMessage NOTIFY maintenanceMessageChanged)

public:
    explicit InstancesScreenState(QObject *parent = nullptr);

    [[nodiscard]] InstancesViewModel *model() const { return m_model; }
    void setModel(InstancesViewModel *model);

    [[nodiscard]] bool editorOpen() const { return m_editorOpen; }
    [[nodiscard]] QVariant editorInstance() const { return toVariant(m_editorInstance); }
    [[nodiscard]] bool maintenanceOpen() const { return m_maintenanceTarget.has_value(); }
    [[nodiscard]] QVariant maintenanceTarget() const { return toVariant(m_maintenanceTarget); }
    [[nodiscard]] QString maintenanceMessage() const { return m_maintenanceMessage; }
    void setMaintenanceMessage(const QString &text);

    // The screen's own controls and the card's buttons.
    Q_INVOKABLE void newInstance();
    Q_INVOKABLE void editInstance(const Instance &instance);
    /// Opens the maintenance sheet with an empty notice.
    Q_INVOKABLE void openMaintenance(const Instance &instance);
    Q_INVOKABLE void askDelete(const Instance &instance);
    Q_INVOKABLE void showActions(const Instance &instance);
    /// A card's copy button: copies the text whole and says so.
    Q_INVOKABLE void copy(const QString &text);

    // The sheets going away, however they were closed.
    Q_INVOKABLE void closeEditor();
    Q_INVOKABLE void dismissMaintenance();

    /// The maintenance sheet's confirm button: switches with the typed notice and toasts the outcome.
    Q_INVOKABLE void confirmMaintenance();

    // The quick-action sheet of actionTarget: it closes, and the next sheet opens once it has gone.
    Q_INVOKABLE void quickCopy(const QString &text);
    Q_INVOKABLE void quickEdit();
    Q_INVOKABLE void quickMaintenance();

Q_SIGNALS:
    void modelChanged();
    void editorChanged();
    void maintenanceTargetChanged();
    void maintenanceMessageChanged();

protected:
    [[nodiscard]] Confirmation::Prompt deletePrompt() const override;
    void deleteRow(const QVariant &row) override;

private:
    static QVariant toVariant(const std::optional<Instance> &instance)
    {
        return instance ? QVariant::fromValue(*instance) : QVariant();
    }

    QPointer<InstancesViewModel> m_model;
    bool m_editorOpen = false;
    std::optional<Instance> m_editorInstance;
    std::optional<Instance> m_maintenanceTarget;
    QString m_maintenanceMessage;
};
