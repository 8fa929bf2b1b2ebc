/*
 * Keeps the state of two card sheets, generation and import, on a shared base that holds the
 * instance list, the duration and the error text. Setters ignore equal values, signal a change
 * and, where the field matters for submitting, call formChanged() to evaluate canSubmit() again. A
 * submission picks its action, claims the gate, notes the lifetime token and the epoch, awaits the
 * reply, releases the claim and touches the form only if both still match. reset() starts a new
 * opening by raising the epoch, which makes replies to earlier openings recognisable. An import
 * can be confirmed only while a verdict from the check is held.
 */
#include "CardForms.h"

#include "APIClient.h"
#include "ActionToast.h"
#include "APIError.h"
#include "AppError.h"
#include "Lenient.h"
#include "ScopedClient.h"

namespace CardDuration {

namespace {
// The candidates fromRaw() passes on for matching; a new kind has to be added here as well as to
// the switches below.
constexpr Kind kAll[] = {Permanent, Month, Week, Day, Hour8, Custom};
}

QString rawValue(Kind kind)
{
    // There is no default case, so a compiler can warn about a kind left out; a value outside the
    // enum ends in the null string below.
    switch (kind) {
    case Permanent: return QStringLiteral("permanent");
    case Month: return QStringLiteral("month");
    case Week: return QStringLiteral("week");
    case Day: return QStringLiteral("day");
    case Hour8: return QStringLiteral("hour8");
    case Custom: return QStringLiteral("custom");
    }
    return {};
}

std::optional<Kind> fromRaw(const QString &raw) { return valueForRaw<Kind>(kAll, rawValue, raw); }

QString label(Kind kind)
{
    switch (kind) {
    case Permanent: return QStringLiteral("永久");
    case Month: return QStringLiteral("月卡 30 天");
    case Week: return QStringLiteral("周卡 7 天");
    case Day: return QStringLiteral("日卡 1 天");
    case Hour8: return QStringLiteral("8 小时");
    case Custom: return QStringLiteral("自定义");
    }
    return {};
}

// Turns a kind into the unit and value both requests carry: Week gives "day" and "7", Hour8 gives
// "hour" and "8". Permanent has a unit but a null value, and only Custom passes the typed texts
// through, unparsed.
std::pair<QString, QString> fields(Kind kind, const QString &customUnit, const QString &customValue)
{
    switch (kind) {
    case Permanent: return {QStringLiteral("permanent"), QString()};
    case Month: return {QStringLiteral("day"), QStringLiteral("30")};
    case Week: return {QStringLiteral("day"), QStringLiteral("7")};
    case Day: return {QStringLiteral("day"), QStringLiteral("1")};
    case Hour8: return {QStringLiteral("hour"), QStringLiteral("8")};
    case Custom: return {customUnit, customValue};
    }
    return {};
}

} // namespace CardDuration

// ---- shared part ----

CardSheetForm::CardSheetForm(QObject *parent) : QObject(parent)
{
    // Taking or giving back a claim evaluates canSubmit() again from here, so the submissions need
    // not do it themselves.
    connect(&m_gate, &WriteGate::changed, this, [this] {
        Q_EMIT isWorkingChanged();
        formChanged();
    });
}

CardSheetForm::~CardSheetForm()
{
    m_lifetime.end(); // first: the cancellation resumes the waiting lookup at once
    // The resumed loadInstancesTask() finds its token ended and returns before it reads a member
    // of the form being destroyed.
    m_lookup.cancel();
}

void CardSheetForm::setModel(CardsViewModel *model)
{
    if (model == m_model)
        return;
    m_model = model;
    Q_EMIT modelChanged();
}

QVariantList CardSheetForm::instancesForQml() const
{
    QVariantList list;
    for (const InstanceRef &ref : m_instances)
        list.append(QVariantMap{{QStringLiteral("id"), ref.id}, {QStringLiteral("name"), ref.name}});
    return list;
}

void CardSheetForm::setSelectedInstance(std::optional<qint64> id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    Q_EMIT selectedInstanceChanged();
    formChanged();
}

QVariant CardSheetForm::selectedInstanceForQml() const { return m_selected ? QVariant(*m_selected) : QVariant(); }

void CardSheetForm::setSelectedInstanceForQml(const QVariant &id)
{
    // Undefined and null from QML both mean no choice. A value that does not convert to an
    // integer, such as "abc", clears the choice as well.
    if (!id.isValid() || id.isNull()) {
        setSelectedInstance(std::nullopt);
        return;
    }
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    setSelectedInstance(ok ? std::optional<qint64>(value) : std::nullopt);
}

QString CardSheetForm::selectedInstanceLabel() const
{
    // A chosen id that is not in m_instances falls through to the same prompt as no choice.
    if (m_selected) {
        for (const InstanceRef &ref : m_instances) {
            if (ref.id == *m_selected)
                return ref.name;
        }
    }
    return QStringLiteral("选择实例");
}

void CardSheetForm::setDurationKind(CardDuration::Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT durationChanged();
    formChanged();
}

void CardSheetForm::setCustomValue(const QString &value)
{
    if (value == m_customValue)
        return;
    m_customValue = value;
    Q_EMIT durationChanged();
    formChanged();
}

void CardSheetForm::setCustomUnit(const QString &unit)
{
    if (unit == m_customUnit)
        return;
    m_customUnit = unit;
    Q_EMIT durationChanged();
    formChanged();
}

void CardSheetForm::formChanged()
{
    // Signals only when the answer flips: changing the amount from "1" to "12" leaves a ready form
    // ready, so nothing is emitted.
    const bool now = canSubmit();
    if (now == m_lastCanSubmit)
        return;
    m_lastCanSubmit = now;
    Q_EMIT canSubmitChanged();
}

void CardSheetForm::setError(std::optional<QString> text)
{
    if (text == m_error)
        return;
    m_error = std::move(text);
    Q_EMIT errorMessageChanged();
}

void CardSheetForm::loadInstances() { loadInstancesTask(); }

QCoro::Task<> CardSheetForm::loadInstancesTask()
{
    // Both are taken before the await. Afterwards the token is tested first, because m_epoch may
    // be read only while the form still exists.
    const LifetimeToken alive = lifetime();
    const quint64 opening = m_epoch;
    // Only the first of overlapping lookups signals, and only after a failure; a second one
    // started while the count is 1 stays quiet.
    if (m_lookupsRunning++ == 0 && m_lookupFailed)
        Q_EMIT instancesFailedChanged();
    const Outcome<InstanceLookupResponse> response = co_await settle([this] {
        return ScopedClient(APIClient::shared(), m_lookup)
            .getJSON<InstanceLookupResponse>(QStringLiteral("/admin/card/instances"));
    });
    // A reset in between started the form, and its count of lookups, afresh.
    if (!alive || opening != m_epoch)
        co_return;
    // Read before the count and the flag change, so that the comparisons below signal only a real
    // difference.
    const bool failedBefore = instancesFailed();
    --m_lookupsRunning;
    m_lookupFailed = bool(response.error);
    if (response.error) {
        if (instancesFailed() != failedBefore)
            Q_EMIT instancesFailedChanged();
        // A cancelled lookup shows no message, but its place in the count has already been given
        // back above.
        if (APIError::isCancellation(response.error))
            co_return;
        // As every read: a lost sign-in ends the session (the shell says so) instead of showing here.
        if (!LoadableViewModel::endSessionIfLost(response.error))
            setError(describeError(response.error, QStringLiteral("实例列表加载失败")));
        co_return;
    }
    const QList<InstanceRef> &items = response.value->items;
    m_instances = items;
    // The first instance is preselected only when nothing is chosen, so loading the list again
    // keeps the user's choice.
    const bool choose = !m_selected && !items.isEmpty();
    if (choose)
        m_selected = items.first().id;
    Q_EMIT instancesChanged();
    if (instancesFailed() != failedBefore)
        Q_EMIT instancesFailedChanged();
    // Emitted even when the id stays the same, since the label is looked up in m_instances and can
    // change with the new list.
    Q_EMIT selectedInstanceChanged();
    formChanged();
}

void CardSheetForm::reset()
{
    // Lookups and submissions still waiting from the last opening now hold an older number and
    // leave the new state alone.
    ++m_epoch;
    const bool failedBefore = instancesFailed();
    // Safe to zero while lookups run: those return at the epoch check before they would lower the
    // count, so it cannot go negative.
    m_lookupsRunning = 0;
    m_lookupFailed = false;
    m_instances.clear();
    m_selected.reset();
    m_kind = CardDuration::Permanent;
    m_customValue.clear();
    m_customUnit = QStringLiteral("day");
    // A submission of the last opening still runs; it no longer holds this one back.
    m_gate.reset();
    m_error.reset();
    // Runs after the shared fields are cleared, so handlers of the signals it emits already read
    // the new shared values.
    resetOwn();
    Q_EMIT instancesChanged();
    if (failedBefore)
        Q_EMIT instancesFailedChanged();
    Q_EMIT selectedInstanceChanged();
    Q_EMIT durationChanged();
    Q_EMIT isWorkingChanged();
    Q_EMIT errorMessageChanged();
    // Comes last, so canSubmit() is judged once on the complete fresh state and not on a
    // half-cleared one.
    formChanged();
}

// ---- generation ----

CardGenerateForm::CardGenerateForm(QObject *parent) : CardSheetForm(parent) {}

void CardGenerateForm::setAmountText(const QString &text)
{
    if (text == m_amountText)
        return;
    m_amountText = text;
    Q_EMIT fieldsChanged();
    formChanged();
}

// formReady() does not read the prefix, the unbind limit or the remarks, so these three setters
// leave out formChanged().
void CardGenerateForm::setPrefix(const QString &text)
{
    if (text == m_prefix)
        return;
    m_prefix = text;
    Q_EMIT fieldsChanged();
}

void CardGenerateForm::setUnbindLimit(const QString &text)
{
    if (text == m_unbindLimit)
        return;
    m_unbindLimit = text;
    Q_EMIT fieldsChanged();
}

void CardGenerateForm::setRemarks(const QString &text)
{
    if (text == m_remarks)
        return;
    m_remarks = text;
    Q_EMIT fieldsChanged();
}

bool CardGenerateForm::formReady() const
{
    if (!selectedInstance())
        return false;
    // Text that yields no integer is refused, and so is any amount below 1, such as 0.
    const std::optional<qint64> amount = parseIntegerText(m_amountText);
    if (!amount || *amount < 1)
        return false;
    // Only Custom needs a typed value; the other kinds get theirs from CardDuration::fields().
    return durationKind() != CardDuration::Custom || !customValue().isEmpty();
}

CardGenerateRequest CardGenerateForm::request() const
{
    CardGenerateRequest r;
    r.softwareID = selectedInstance();
    // The 0 covers text that is not an integer, which formReady() turns down.
    r.amount = parseIntegerText(m_amountText).value_or(0);
    const auto [unit, value] = CardDuration::fields(durationKind(), customUnit(), customValue());
    r.durationUnit = unit;
    r.durationValue = value;
    r.prefix = m_prefix;
    r.unbindLimit = m_unbindLimit;
    r.remarks = m_remarks;
    return r;
}

namespace {
const QString GenerateKey = QStringLiteral("generate");
const QString CheckKey = QStringLiteral("check");
const QString ImportKey = QStringLiteral("import");

QString generatedText(qsizetype count) { return QStringLiteral("生成 %1 张卡密").arg(count); }
} // namespace

void CardGenerateForm::generate() { generateTask(); }

QCoro::Task<> CardGenerateForm::generateTask()
{
    if (!canSubmit())
        co_return;
    // An action set in m_submit takes the place of the model; without one, a form that has no
    // model sends nothing.
    Submit submit = m_submit;
    if (!submit) {
        QPointer<CardsViewModel> model = this->model();
        if (!model)
            co_return;
        // This lambda is a coroutine, and its captured model lives in the callable rather than in
        // the coroutine's own frame. The local `submit` must therefore stay alive until the await
        // below has finished.
        submit = [model](CardGenerateRequest request) -> QCoro::Task<CardGenerateResult> {
            if (!model)
                co_return CardGenerateResult{};
            QCoro::Task<CardGenerateResult> task = model->generate(std::move(request));
            co_return co_await std::move(task);
        };
    }
    // Taken only once an action is found, so the return for a missing model has no claim to give
    // back.
    WriteGate::Claim claim = claimSubmission(GenerateKey);
    if (!claim)
        co_return;
    const LifetimeToken alive = lifetime();
    const quint64 opening = epoch();
    setError(std::nullopt);
    // The request is built here, before the wait, so edits made while it runs do not alter what
    // was sent.
    QCoro::Task<CardGenerateResult> task = submit(request());
    const CardGenerateResult result = co_await std::move(task);
    // Released ahead of the branches, so every path below ends with the claim already given back.
    claim.release();
    if (!alive || opening != epoch()) {
        // Closing does not cancel the batch: a sheet closed or opened again meanwhile still says how it ended.
        if (result.error && !result.error->isEmpty())
            ToastCenter::shared()->show(*result.error, ToastStyle::Error);
        else if (!result.keys.isEmpty())
            toastSuccess(generatedText(result.keys.size()));
        co_return;
    }
    // An error with empty text counts as none, and the keys then decide the outcome.
    if (result.error && !result.error->isEmpty()) {
        setError(result.error);
        // The keys of an earlier batch go, so that they do not stand beside the error of this one.
        if (!m_generated.isEmpty()) {
            m_generated.clear();
            Q_EMIT generatedChanged();
        }
    } else if (!result.keys.isEmpty()) {
        m_generated = result.keys;
        setError(std::nullopt);
        Q_EMIT generatedChanged();
        toastSuccess(generatedText(result.keys.size()));
    } else {
        // Neither an error text nor keys came back, so the form says so itself instead of ending
        // silently.
        setError(QStringLiteral("生成已完成但未取回卡密，请关闭后刷新列表确认"));
    }
}

void CardGenerateForm::copyGenerated()
{
    // One key per line with no trailing line break: keys A and B are copied as A, a line break,
    // then B.
    copyWithToast(m_generated.join(QLatin1Char('\n')), QStringLiteral("已复制全部卡密"));
}

void CardGenerateForm::resetOwn()
{
    // The amount starts as a valid number, so a fresh form lacks only an instance to be ready.
    m_amountText = QStringLiteral("1");
    m_prefix.clear();
    m_unbindLimit.clear();
    m_remarks.clear();
    m_generated.clear();
    Q_EMIT fieldsChanged();
    Q_EMIT generatedChanged();
}

// ---- import ----

CardImportForm::CardImportForm(QObject *parent) : CardSheetForm(parent) {}

void CardImportForm::setKeysText(const QString &text)
{
    if (text == m_keysText)
        return;
    m_keysText = text;
    Q_EMIT keysTextChanged();
    formChanged();
}

// Text of nothing but whitespace counts as empty here, yet payload() sends the text as typed,
// untrimmed.
bool CardImportForm::formReady() const { return selectedInstance() && !trimmedWhitespace(m_keysText).isEmpty(); }

CardImportRequest CardImportForm::payload() const
{
    CardImportRequest r;
    r.softwareID = selectedInstance();
    const auto [unit, value] = CardDuration::fields(durationKind(), customUnit(), customValue());
    r.durationUnit = unit;
    r.durationValue = value;
    r.keysText = m_keysText;
    return r;
}

void CardImportForm::formChanged()
{
    // What is compared next is the whole request, not the single fields: going from Month to
    // Custom with "day" and "30" already entered yields the same pair, so the verdict stays.
    CardSheetForm::formChanged();
    // A verdict holds only for the request it was given for.
    if (m_preview && m_previewed && !(payload() == *m_previewed))
        setPreview(std::nullopt);
}

void CardImportForm::setPreview(std::optional<QString> text)
{
    // Done before the equality check, so without a verdict no request stays remembered, even when
    // the preview was already empty.
    if (!text)
        m_previewed.reset();
    if (text == m_preview)
        return;
    m_preview = std::move(text);
    Q_EMIT previewChanged();
}

void CardImportForm::preview() { previewTask(); }

QCoro::Task<> CardImportForm::previewTask()
{
    if (!canSubmit())
        co_return;
    Preview action = m_previewAction;
    if (!action) {
        QPointer<CardsViewModel> model = this->model();
        if (!model)
            co_return;
        action = [model](CardImportRequest request) -> QCoro::Task<CardPreviewResult> {
            if (!model)
                co_return CardPreviewResult{};
            QCoro::Task<CardPreviewResult> task = model->previewImport(std::move(request));
            co_return co_await std::move(task);
        };
    }
    WriteGate::Claim claim = claimSubmission(CheckKey);
    if (!claim)
        co_return;
    const LifetimeToken alive = lifetime();
    const quint64 opening = epoch();
    setError(std::nullopt);
    // Kept as a copy, to be compared with the form's contents once the reply is in.
    const CardImportRequest request = payload();
    QCoro::Task<CardPreviewResult> task = action(request);
    const CardPreviewResult result = co_await std::move(task);
    claim.release();
    // Unlike a finished generation, a check that outlives its opening is dropped without a toast,
    // as it created nothing to report.
    if (!alive || opening != epoch())
        co_return;
    if (result.error) {
        setError(result.error);
        // A failed check also withdraws an earlier verdict, which blocks confirmTask() until a
        // check succeeds.
        setPreview(std::nullopt);
        co_return;
    }
    // Edited while the check ran: the verdict is of a request that is no longer on screen.
    if (!(payload() == request))
        co_return;
    // Set before the preview is signalled, so a handler that leads to formChanged() compares
    // against the right request.
    m_previewed = request;
    setPreview(result.preview);
}

void CardImportForm::confirm() { confirmTask(); }

QCoro::Task<> CardImportForm::confirmTask()
{
    // The verdict is required here too, so a direct call cannot skip the check.
    if (!canSubmit() || !m_preview)
        co_return;
    Confirm action = m_confirmAction;
    if (!action) {
        QPointer<CardsViewModel> model = this->model();
        if (!model)
            co_return;
        action = [model](CardImportRequest request) -> QCoro::Task<CardImportResult> {
            // A model that is gone is reported as a failed import, whose message takes the
            // ordinary path to the toast and the form.
            if (!model)
                co_return CardImportResult{false, QStringLiteral("导入失败")};
            QCoro::Task<CardImportResult> task = model->confirmImport(std::move(request));
            co_return co_await std::move(task);
        };
    }
    WriteGate::Claim claim = claimSubmission(ImportKey);
    if (!claim)
        co_return;
    const LifetimeToken alive = lifetime();
    const quint64 opening = epoch();
    setError(std::nullopt);
    // This is still the checked request, because formChanged() withdraws the verdict as soon as
    // the contents differ from it.
    QCoro::Task<CardImportResult> task = action(payload());
    const CardImportResult result = co_await std::move(task);
    claim.release();
    // The toast shows even when the sheet has closed meanwhile.
    if (!result.message.isEmpty())
        ToastCenter::shared()->show(result.message, result.ok ? ToastStyle::Success : ToastStyle::Error);
    if (!alive || opening != epoch())
        co_return;
    // Success only emits finished(); the text and the verdict stay until reset() clears them.
    if (result.ok) {
        Q_EMIT finished();
        co_return;
    }
    // The message stands in the form as well as in the toast, and the verdict is kept, so the same
    // import can be tried again without a new check.
    setError(result.message);
}

void CardImportForm::resetOwn()
{
    // The members are cleared directly and not through their setters, which would run
    // formChanged() in the middle of reset().
    m_keysText.clear();
    m_preview.reset();
    m_previewed.reset();
    Q_EMIT keysTextChanged();
    Q_EMIT previewChanged();
}
