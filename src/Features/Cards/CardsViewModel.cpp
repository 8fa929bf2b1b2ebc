// The card tab's selection, commands, batch generation and import; loading, filtering and searching the list are
// in CardsViewModelList.cpp.
#include "CardsViewModel.h"

#include "APIClient.h"
#include "APIError.h"
#include "AppError.h"
#include "HTMLScraper.h"
#include "Lenient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString kCommandPath = QStringLiteral("/admin/card/command");
const QString kBatchPath = QStringLiteral("/admin/card/batch_create");
// Both import steps post here; the form's "action" field, "preview" or "confirm", tells them
// apart.
const QString kImportPath = QStringLiteral("/admin/card/import");

} // namespace

// Emits only on the step from 0 to 1, as the destructor does from 1 to 0. Two overlapping
// operations count 0, 1, 2, 1, 0 and emit twice in all.
CardsViewModel::Working::Working(CardsViewModel *model) : m_model(model), m_alive(model->lifetime())
{
    if (m_model->m_working++ == 0)
        Q_EMIT m_model->isWorkingChanged();
}

CardsViewModel::Working::~Working()
{
    // The object lives in a coroutine's frame, which can outlast the model; m_model may be used
    // only while the token holds.
    if (!m_alive)
        return;
    if (--m_model->m_working == 0)
        Q_EMIT m_model->isWorkingChanged();
}

CardsViewModel::CardsViewModel(QObject *parent) : LoadableViewModel(parent), m_list(new CardListModel(this))
{
    // hasContent() reads the list's row count, so each change of that count may change the answer.
    connect(m_list, &RowListModel::countChanged, this, &CardsViewModel::contentMayHaveChanged);
    // The base starts out as showing content; with no rows yet it is empty, so the first rows are a change.
    contentMayHaveChanged();
}

// Ends the lifetime while the members still exist, so that coroutines resuming later see a dead
// token and leave the model alone.
CardsViewModel::~CardsViewModel() { endLifetime(); }

QList<Card> CardsViewModel::filtered() const
{
    QList<Card> out;
    out.reserve(qsizetype(m_filtered.size()));
    // m_filtered holds positions in m_cards, not cards, so a Card is built here for each row.
    for (qsizetype i : m_filtered)
        out.append(m_cards.card(i));
    return out;
}

void CardsViewModel::setStatus(CardStatus::Value status)
{
    const bool changed = status != m_status;
    m_status = status;
    // Rebuilds even when the status is the same, and before the signal, so that a handler of
    // statusChanged already reads the new filtered list.
    rebuildFiltered();
    if (changed)
        Q_EMIT statusChanged();
}

void CardsViewModel::setSearchText(const QString &text)
{
    const bool changed = text != m_searchText;
    m_searchText = text;
    rebuildFiltered();
    if (changed)
        Q_EMIT searchTextChanged();
}

void CardsViewModel::setSelection(const QSet<QString> &keys)
{
    if (keys == m_selection)
        return;
    // Must be read before m_selection changes, since it is computed from it;
    // emitSelectionChanged() compares it with the state afterwards.
    const bool allBefore = allFilteredSelected();
    m_selection = keys;
    emitSelectionChanged(allBefore);
}

bool CardsViewModel::allFilteredSelected() const
{
    // all_of is true for an empty range, so without this check an empty list would count as fully
    // selected. Selected keys outside the filter do not matter: with A and B shown and A, B and C
    // selected, the answer is true.
    if (m_filtered.empty() || m_selection.isEmpty())
        return false;
    return std::all_of(m_filtered.begin(), m_filtered.end(),
                       [this](qsizetype i) { return m_selection.contains(m_cards.text(i, CardStore::Key)); });
}

void CardsViewModel::setSelecting(bool on)
{
    if (on == m_isSelecting)
        return;
    m_isSelecting = on;
    Q_EMIT isSelectingChanged();
}

void CardsViewModel::toggleSelection(const QString &key)
{
    const bool allBefore = allFilteredSelected();
    // remove() tells whether the key was there, so one lookup settles whether to insert it.
    if (!m_selection.remove(key))
        m_selection.insert(key);
    emitSelectionChanged(allBefore);
}

void CardsViewModel::toggleSelectAll()
{
    // Clearing drops the whole selection, including keys the filter hides. Selecting replaces it
    // too: with A and B shown and only C selected, the result is A and B.
    if (allFilteredSelected()) {
        setSelection({});
        return;
    }
    QSet<QString> keys;
    keys.reserve(qsizetype(m_filtered.size()));
    for (qsizetype i : m_filtered)
        keys.insert(m_cards.text(i, CardStore::Key));
    setSelection(keys);
}

// A QSet has no defined order, so callers must not expect the order of the list.
QStringList CardsViewModel::selectedKeys() const { return QStringList(m_selection.cbegin(), m_selection.cend()); }

QStringList CardsViewModel::filteredKeys() const
{
    QStringList keys;
    keys.reserve(qsizetype(m_filtered.size()));
    for (qsizetype i : m_filtered)
        keys.append(m_cards.text(i, CardStore::Key));
    return keys;
}

void CardsViewModel::emitSelectionChanged(bool allBefore)
{
    // The rows are told first, then the selection's own listeners; the select-all state is
    // announced only if it flipped.
    m_list->selectionChanged();
    Q_EMIT selectionChanged();
    if (allFilteredSelected() != allBefore)
        Q_EMIT selectAllStateChanged();
}

std::optional<qint64> CardsViewModel::affectedCount(const QByteArray &body)
{
    // Invalid JSON gives a null document, which is no object, so it ends as no count like a
    // missing field does. A body of {"data":{"affected_count":3}} gives 3.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue data = doc.object().value(u"data");
    if (!data.isObject())
        return std::nullopt;
    const QJsonValue count = data.toObject().value(u"affected_count");
    // A whole number only: 2.5 or 1e300 is no count.
    return wholeNumber(count);
}

// Sends the command, reloads the list and returns the text to show. The keys and the value are
// taken by value because the coroutine's frame must keep them across its waits.
QCoro::Task<QString> CardsViewModel::runCommand(CardCommand::Value command, QStringList keys,
                                                std::optional<QString> value)
{
    if (keys.isEmpty())
        co_return QStringLiteral("请先选择卡密");
    WriteGate::Claim claim = m_gate.claimAny();
    const LifetimeToken alive = lifetime();
    Working working(this);

    QJsonObject body{{QStringLiteral("action"), CardCommand::rawValue(command)},
                     {QStringLiteral("keys"), QJsonArray::fromStringList(keys)}};
    // runConfirmed() passes a string for every command, even an empty one, so a value being
    // present is not enough: the command must also take one.
    if (value && CardCommand::takesValue(command))
        body.insert(QStringLiteral("value"), *value);

    QByteArray reply;
    std::exception_ptr error;
    try {
        QCoro::Task<QByteArray> send = APIClient::shared()->sendJSON(QByteArrayLiteral("POST"), kCommandPath, body);
        reply = co_await std::move(send);
    } catch (...) {
        error = std::current_exception();
    }
    // The model may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!alive)
        co_return QString();
    if (error) {
        // A lost sign-in is told by the shell's own toast.
        const QString text = APIError::isLostSignIn(error) ? QString() : describeError(error);
        claim.release();
        handle(error);
        co_return text;
    }

    const std::optional<qint64> count = affectedCount(reply);
    // The list is fetched anew before the text is returned, so the reload also delays the toast.
    co_await reload();
    claim.release();
    // Checked again because the reload was another wait in which the model could go.
    if (!alive)
        co_return QString();
    // Reached only after success: a failed command keeps select mode and the selection, so the
    // user can try again. Outside select mode, the selection is left alone.
    if (m_isSelecting) {
        setSelecting(false);
        clearSelection();
    }
    const QString title = CardCommand::title(command);
    // Tests whether there is a count, not its size, so an affected count of 0 is still reported.
    if (count)
        co_return title + QStringLiteral("成功，影响 ") + QString::number(*count) + QStringLiteral(" 张");
    co_return title + QStringLiteral("成功");
}

QString CardsViewModel::batchToken(const QString &location)
{
    static const QString marker = QStringLiteral("batch_token=");
    const qsizetype at = location.indexOf(marker);
    if (at < 0)
        return {};
    // For "/x?batch_token=ab12&n=5" the marker is found at 3 and is 12 long, so begin is 15; the
    // scan stops at "&" at 19 and the token is "ab12". Nothing is percent-decoded.
    const qsizetype begin = at + marker.size();
    qsizetype end = begin;
    while (end < location.size() && location[end] != u'&' && location[end] != u'#')
        ++end;
    return location.mid(begin, end - begin);
}

QStringList CardsViewModel::splitKeys(const QString &text)
{
    QStringList keys;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Runs one step past the last character, so that the end of the text closes the last line even
    // without a line break. For "A\r\nB", i = 1 yields "A" and i = 4 yields "B".
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\n' && text[i] != u'\r')
            continue;
        const QString key = trimmedBlanks(QStringView(text).mid(start, i - start));
        if (!key.isEmpty())
            keys.append(key);
        // Takes "\r\n" as one break. At the end of the text i + 1 < n is false, so text[n] is not
        // read.
        if (i + 1 < n && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return keys;
}

// Works in two steps: the form creates the batch and its reply's Location names a token, then a
// second request fetches the keys for that token. What a failure means depends on which step it
// hit, and `created` records that.
QCoro::Task<CardGenerateResult> CardsViewModel::generate(CardGenerateRequest request)
{
    const LifetimeToken alive = lifetime();
    Working working(this);
    APIClient *client = APIClient::shared();

    bool created = false;
    QString keysText;
    std::exception_ptr error;
    try {
        APIClient::Fields fields = request.fields();
        QCoro::Task<QString> tokenTask = client->csrfToken();
        fields.insert(QStringLiteral("csrf_token"), co_await std::move(tokenTask));
        QCoro::Task<APIClient::FormResponse> post = client->postForm(kBatchPath, fields, true);
        const APIClient::FormResponse response = co_await std::move(post);
        // The screen went away: an empty result, with neither keys nor an error.
        if (!alive)
            co_return {};
        // A redirect counts as success here, since the token is read from the reply's Location.
        // Other statuses give the server's message, or the general text when it has none.
        if (response.status != 200 && response.status != 302 && response.status != 303) {
            const QString message = APIError::extractMessage(response.body.toUtf8());
            co_return CardGenerateResult{{}, message.isEmpty() ? QStringLiteral("生成失败") : message};
        }
        // A reply without a Location gives an empty token. The batch is then reported as created
        // but without its keys, and the text asks for a refresh because this path does not reload.
        const QString token = batchToken(response.location.value_or(QString()));
        if (token.isEmpty())
            co_return CardGenerateResult{{}, QStringLiteral("创建成功但未拿到批次令牌，请刷新列表查看")};
        // Set before the keys are requested: from here on an exception means that the batch exists
        // and only its keys are missing.
        created = true;
        QCoro::Task<QString> fetchKeys = client->getText(QStringLiteral("/admin/card/batch_keys?token=") + token);
        keysText = co_await std::move(fetchKeys);
    } catch (...) {
        // Only stored here, because co_await is not allowed in a catch block and the handling
        // below may have to wait for a reload.
        error = std::current_exception();
    }
    if (!alive)
        co_return {};

    if (error) {
        const QString description = describeError(error, QStringLiteral("生成失败"));
        // Nothing is known to have been created, so the plain failure text is enough and the list
        // needs no reload.
        if (!created) {
            handle(error);
            co_return CardGenerateResult{{}, description};
        }
        // The batch exists: the list must show it, and the text must keep anyone from making it twice.
        const bool lost = APIError::isLostSignIn(error);
        // After a lost sign-in the reload is skipped; the error still goes to handle() below.
        if (!lost) {
            co_await reload();
            if (!alive)
                co_return {};
        }
        const QString text =
            QStringLiteral("批次已创建，但卡密未能取回（%1），请刷新列表查看，不要重复生成").arg(description);
        handle(error);
        co_return CardGenerateResult{{}, text};
    }

    QStringList keys = splitKeys(keysText);
    // The list is reloaded before the keys are returned, so the sheet gets its result only after
    // that attempt.
    co_await reload();
    if (!alive)
        co_return {};
    co_return CardGenerateResult{std::move(keys), std::nullopt};
}

// The shared part of both import steps. The result has three forms: none when the model is gone, a
// failure text, or the page for the caller to read. `post` is a parameter, so the frame keeps the
// callable alive while its request runs.
QCoro::Task<std::optional<CardsViewModel::ImportReply>> CardsViewModel::sendImport(CardImportRequest request,
                                                                                   QString action, QString fallback,
                                                                                   ImportPost post)
{
    const LifetimeToken alive = lifetime();
    APIClient *client = APIClient::shared();

    std::exception_ptr error;
    APIClient::FormResponse response;
    try {
        APIClient::Fields fields = request.fields();
        QCoro::Task<QString> tokenTask = client->csrfToken();
        fields.insert(QStringLiteral("csrf_token"), co_await std::move(tokenTask));
        fields.insert(QStringLiteral("action"), action);
        QCoro::Task<APIClient::FormResponse> sent = post(client, std::move(fields));
        response = co_await std::move(sent);
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive)
        co_return std::nullopt;
    if (error) {
        const QString text = describeError(error, fallback);
        handle(error);
        co_return ImportReply{QString(), text};
    }
    // Statuses below 400, redirects included, pass as a page. A 422, for example, becomes the
    // server's message, or the fallback when the body holds none.
    if (response.status >= 400) {
        const QString message = APIError::extractMessage(response.body.toUtf8());
        co_return ImportReply{QString(), message.isEmpty() ? fallback : message};
    }
    co_return ImportReply{response.body, std::nullopt};
}

QCoro::Task<CardPreviewResult> CardsViewModel::previewImport(CardImportRequest request)
{
    // Compiled once and kept. The blanks are optional, so "确认导入12条" matches as well as "确认导入 12
    // 条"; both give "待导入 12 条卡密".
    static const QRegularExpression countPattern = HTMLScraper::compile(QStringLiteral("确认导入\\s*(\\d+)\\s*条"));
    const QString fallback = QStringLiteral("预览失败");
    Working working(this);
    QCoro::Task<std::optional<ImportReply>> sent = sendImport(
        std::move(request), QStringLiteral("preview"), fallback, [](APIClient *client, APIClient::Fields fields) {
            return client->postMultipart(kImportPath, std::move(fields), {});
        });
    const std::optional<ImportReply> reply = co_await std::move(sent);
    // sendImport() has already checked the lifetime, and nothing below uses a member, so this
    // function needs no token of its own.
    if (!reply)
        co_return {};
    if (reply->failure)
        co_return CardPreviewResult{QString(), *reply->failure};
    if (const std::optional<QString> count = HTMLScraper::firstMatch(countPattern, reply->page))
        co_return CardPreviewResult{QStringLiteral("待导入 ") + *count + QStringLiteral(" 条卡密"), std::nullopt};
    // A page without the count is taken as a refusal, and its message becomes the error text.
    const QString message = HTMLScraper::plainMessage(reply->page);
    co_return CardPreviewResult{QString(), message.isEmpty() ? fallback : message};
}

QCoro::Task<CardImportResult> CardsViewModel::confirmImport(CardImportRequest request)
{
    // Needed besides the check in sendImport(), because the reload below is a further wait after
    // it.
    const LifetimeToken alive = lifetime();
    Working working(this);
    QCoro::Task<std::optional<ImportReply>> sent = sendImport(
        std::move(request), QStringLiteral("confirm"), QStringLiteral("导入失败"),
        [](APIClient *client, APIClient::Fields fields) {
            return client->postForm(kImportPath, std::move(fields), true);
        });
    const std::optional<ImportReply> reply = co_await std::move(sent);
    if (!reply)
        co_return {};
    // A failed import returns before the reload, so the list stays as it was.
    if (reply->failure)
        co_return CardImportResult{false, *reply->failure};
    co_await reload();
    if (!alive)
        co_return {};
    co_return CardImportResult{true, QStringLiteral("已导入卡密")};
}
