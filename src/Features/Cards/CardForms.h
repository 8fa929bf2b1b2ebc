#pragma once

#include "CardsViewModel.h"
#include "InstanceModels.h"
#include "LoadableViewModel.h"
#include "Payloads.h"
#include "ToastCenter.h"
#include "WriteGate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

/// The duration chips of the generation and import sheets and what each sends.
namespace CardDuration {
Q_NAMESPACE
QML_ELEMENT
enum Kind { Permanent, Month, Week, Day, Hour8, Custom };
Q_ENUM_NS(Kind)

[[nodiscard]] QString rawValue(Kind kind);
[[nodiscard]] std::optional<Kind> fromRaw(const QString &raw);
[[nodiscard]] QString label(Kind kind);
/// "duration_unit" and "duration_value" for a kind; Custom sends the unit and value as chosen and typed.
[[nodiscard]] std::pair<QString, QString> fields(Kind kind, const QString &customUnit, const QString &customValue);
} // namespace CardDuration

/**
 * What the generation and import sheets share: the instance list they fetch themselves, the chosen
 * instance, the duration chips, the busy flag and the error banner. A sheet's form is reset each time
 * the sheet opens; a request still running from an earlier opening then changes nothing on it.
 */
class CardSheetForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the card sheets' forms")
    Q_PROPERTY(CardsViewModel *model READ model WRITE setModel NOTIFY modelChanged)
    /// {id, name} of each instance, in reply order.
    Q_PROPERTY(QVariantList instances READ instancesForQml NOTIFY instancesChanged)
    Q_PROPERTY(int instanceCount READ instanceCount NOTIFY instancesChanged)
    /// The last instance lookup failed and none runs: the field stops its spinner.
    Q_PROPERTY(bool instancesFailed READ instancesFailed NOTIFY instancesFailedChanged)
    /// The chosen instance id, or null.
    Q_PROPERTY(QVariant selectedInstance READ selectedInstanceForQml WRITE setSelectedInstanceForQml NOTIFY
                   selectedInstanceChanged)
    Q_PROPERTY(bool hasSelectedInstance READ hasSelectedInstance NOTIFY selectedInstanceChanged)
    Q_PROPERTY(QString selectedInstanceLabel READ selectedInstanceLabel NOTIFY selectedInstanceChanged)
    Q_PROPERTY(CardDuration::Kind durationKind READ durationKind WRITE setDurationKind NOTIFY durationChanged)
    Q_PROPERTY(QString customValue READ customValue WRITE setCustomValue NOTIFY durationChanged)
    Q_PROPERTY(QString customUnit READ customUnit WRITE setCustomUnit NOTIFY durationChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)

public:
    explicit CardSheetForm(QObject *parent = nullptr);
    ~CardSheetForm() override;

    [[nodiscard]] CardsViewModel *model() const { return m_model; }
    void setModel(CardsViewModel *model);

    [[nodiscard]] const QList<InstanceRef> &instances() const { return m_instances; }
    [[nodiscard]] QVariantList instancesForQml() const;
    [[nodiscard]] int instanceCount() const { return int(m_instances.size()); }
    [[nodiscard]] bool instancesFailed() const { return m_lookupsRunning == 0 && m_lookupFailed; }
    [[nodiscard]] std::optional<qint64> selectedInstance() const { return m_selected; }
    void setSelectedInstance(std::optional<qint64> id);
    [[nodiscard]] QVariant selectedInstanceForQml() const;
    void setSelectedInstanceForQml(const QVariant &id);
    [[nodiscard]] bool hasSelectedInstance() const { return m_selected.has_value(); }
    /// The chosen instance's name; "选择实例" when none is chosen or the list does not hold it.
    [[nodiscard]] QString selectedInstanceLabel() const;

    [[nodiscard]] CardDuration::Kind durationKind() const { return m_kind; }
    void setDurationKind(CardDuration::Kind kind);
    [[nodiscard]] QString customValue() const { return m_customValue; }
    void setCustomValue(const QString &value);
    [[nodiscard]] QString customUnit() const { return m_customUnit; }
    void setCustomUnit(const QString &unit);

    /// The sheet's submission runs (the gate holds its claim).
    [[nodiscard]] bool isWorking() const { return m_gate.anyRunning(); }
    [[nodiscard]] QString errorMessage() const { return m_error.value_or(QString()); }
    [[nodiscard]] bool hasError() const { return m_error.has_value(); }
    /// The form may be sent and no submission runs.
    [[nodiscard]] bool canSubmit() const { return !isWorking() && formReady(); }

    [[nodiscard]] Q_INVOKABLE QString durationLabel(int kind) const
    {
        return CardDuration::label(CardDuration::Kind(kind));
    }

    /**
     * Fetches the instance list; the first instance is chosen when none is yet. A failure shows in the banner,
     * and a lost sign-in ends the session instead.
     */
    Q_INVOKABLE void loadInstances();
    QCoro::Task<> loadInstancesTask();
    /// Back to the initial state (the sheet opens anew).
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void modelChanged();
    void instancesChanged();
    void instancesFailedChanged();
    void selectedInstanceChanged();
    void durationChanged();
    void isWorkingChanged();
    void errorMessageChanged();
    void canSubmitChanged();

protected:
    /// Called after every change that may move canSubmit or what would be sent.
    virtual void formChanged();
    virtual void resetOwn() = 0;
    /// The fields hold what may be sent.
    [[nodiscard]] virtual bool formReady() const = 0;
    /// A submission of the sheet (a check, an import, a generation): refused while it runs and just after it
    /// ended, so that a double tap sends once.
    [[nodiscard]] WriteGate::Claim claimSubmission(const QString &key) { return m_gate.claim(key); }
    void setError(std::optional<QString> text);
    /// Changes with each reset: a result of an older opening only toasts.
    [[nodiscard]] quint64 epoch() const { return m_epoch; }
    [[nodiscard]] LifetimeToken lifetime() const { return m_lifetime.token(); }

private:
    LifetimeGuard m_lifetime;
    QPointer<CardsViewModel> m_model;
    QList<InstanceRef> m_instances;
    /// The instance lookups; they end with the form.
    RequestScope m_lookup;
    int m_lookupsRunning = 0;
    bool m_lookupFailed = false;
    std::optional<qint64> m_selected;
    CardDuration::Kind m_kind = CardDuration::Permanent;
    QString m_customValue;
    QString m_customUnit = QStringLiteral("day");
    WriteGate m_gate{m_lifetime.token()};
    std::optional<QString> m_error;
    bool m_lastCanSubmit = false;
    quint64 m_epoch = 0;
};

/// The batch generation sheet's form: its fields, when it may be sent, the request it sends, and the keys
/// of the last batch.
class CardGenerateForm : public CardSheetForm
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY fieldsChanged)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY fieldsChanged)
    Q_PROPERTY(QString unbindLimit READ unbindLimit WRITE setUnbindLimit NOTIFY fieldsChanged)
    Q_PROPERTY(QString remarks READ remarks WRITE setRemarks NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList generated READ generated NOTIFY generatedChanged)

public:
    using Submit = std::function<QCoro::Task<CardGenerateResult>(CardGenerateRequest)>;

    explicit CardGenerateForm(QObject *parent = nullptr);

    [[nodiscard]] QString amountText() const { return m_amountText; }
    void setAmountText(const QString &text);
    [[nodiscard]] QString prefix() const { return m_prefix; }
    void setPrefix(const QString &text);
    [[nodiscard]] QString unbindLimit() const { return m_unbindLimit; }
    void setUnbindLimit(const QString &text);
    [[nodiscard]] QString remarks() const { return m_remarks; }
    void setRemarks(const QString &text);
    [[nodiscard]] QStringList generated() const { return m_generated; }

    /// The request the form would send now.
    [[nodiscard]] CardGenerateRequest request() const;

    /// "立即生成": sends the batch unless canSubmit does not hold.
    Q_INVOKABLE void generate();
    QCoro::Task<> generateTask();
    /// The result card's copy button.
    Q_INVOKABLE void copyGenerated();

    /// Replaces the model's generate (tests).
    void setSubmit(Submit submit) { m_submit = std::move(submit); }

Q_SIGNALS:
    void fieldsChanged();
    void generatedChanged();

protected:
    void resetOwn() override;
    [[nodiscard]] bool formReady() const override;

private:
    QString m_amountText = QStringLiteral("1");
    QString m_prefix;
    QString m_unbindLimit;
    QString m_remarks;
    QStringList m_generated;
    Submit m_submit;
};

/// The import sheet's form: the keys text, the check and the import, and the verdict that moves the sheet
/// to its second step. What is imported is what was checked: a change after the check goes back to it.
class CardImportForm : public CardSheetForm
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString keysText READ keysText WRITE setKeysText NOTIFY keysTextChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)

public:
    using Preview = std::function<QCoro::Task<CardPreviewResult>(CardImportRequest)>;
    using Confirm = std::function<QCoro::Task<CardImportResult>(CardImportRequest)>;

    explicit CardImportForm(QObject *parent = nullptr);

    [[nodiscard]] QString keysText() const { return m_keysText; }
    void setKeysText(const QString &text);
    [[nodiscard]] QString previewText() const { return m_preview.value_or(QString()); }
    [[nodiscard]] bool hasPreview() const { return m_preview.has_value(); }

    [[nodiscard]] CardImportRequest payload() const;

    /// "校验卡密".
    Q_INVOKABLE void preview();
    QCoro::Task<> previewTask();
    /// "确认导入": imports what was checked; emits finished on success.
    Q_INVOKABLE void confirm();
    QCoro::Task<> confirmTask();
    /// "重新编辑": back to the first step.
    Q_INVOKABLE void reEdit() { setPreview(std::nullopt); }

    void setPreviewAction(Preview preview) { m_previewAction = std::move(preview); }
    void setConfirmAction(Confirm confirm) { m_confirmAction = std::move(confirm); }

Q_SIGNALS:
    void keysTextChanged();
    void previewChanged();
    /// A successful import: the sheet closes.
    void finished();

protected:
    void formChanged() override;
    void resetOwn() override;
    [[nodiscard]] bool formReady() const override;

private:
    void setPreview(std::optional<QString> text);

    QString m_keysText;
    std::optional<QString> m_preview;
    /// The request the verdict belongs to.
    std::optional<CardImportRequest> m_previewed;
    Preview m_previewAction;
    Confirm m_confirmAction;
};
