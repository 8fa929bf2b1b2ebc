#pragma once

#include "APIClient.h"
#include "Outcome.h"
#include "RequestScope.h"

#include <QCoroTask>

#include <exception>
#include <tuple>
#include <utility>

namespace scoped_client_detail {
/// Awaits the task; its failure, when it is the first, cancels the scope.
template<typename T> QCoro::Task<Outcome<T>> settleIn(QCoro::Task<T> task, RequestScope scope, bool &failed)
{
    Outcome<T> outcome = co_await settle(std::move(task));
    if (outcome.error && !std::exchange(failed, true))
        scope.cancel();
    co_return outcome;
}

/// Awaits the tasks in the order given; throws the first failure once every one has ended.
template<typename... T> QCoro::Task<std::tuple<T...>> gather(RequestScope scope, QCoro::Task<T>... tasks)
{
    bool failed = false;
    // Braced initialisation evaluates left to right: the tasks are awaited in the order given.
    std::tuple<Outcome<T>...> outcomes{(co_await settleIn<T>(std::move(tasks), scope, failed))...};
    std::exception_ptr first;
    std::apply([&first](auto &...outcome) { ((first = first ? first : outcome.error), ...); }, outcomes);
    if (first)
        std::rethrow_exception(first);
    co_return std::apply([](auto &...outcome) { return std::tuple<T...>(std::move(*outcome.value)...); }, outcomes);
}
} // namespace scoped_client_detail

/**
 * The client with every request it sends bound to one RequestScope: cancelling the scope ends them, wherever
 * the coroutine that sent them stands. Copies share the scope. A screen model gets one bound to its running
 * load from LoadableViewModel::loadRequests(); other work makes its own over a scope it owns.
 *
 * Requests that run together are started one after the other (so they leave in that order) and awaited with
 * all():
 * @code
 * const ScopedClient api = loadRequests();
 * QCoro::Task<Stats> stats = api.getJSON<Stats>(StatsPath);
 * QCoro::Task<Counts> counts = api.getJSON<Counts>(CountsPath);
 * auto [s, c] = co_await api.all(std::move(stats), std::move(counts));
 * @endcode
 */
class ScopedClient
{
public:
    using Query = APIClient::Query;
    using Fields = APIClient::Fields;

    ScopedClient(APIClient *client, RequestScope scope) : m_client(client), m_scope(std::move(scope)) {}

    [[nodiscard]] APIClient *client() const { return m_client; }
    [[nodiscard]] const RequestScope &scope() const { return m_scope; }

    QCoro::Task<QString> getText(QString path, Query query = {}) const
    {
        return m_client->getTextIn(m_scope, std::move(path), std::move(query));
    }
    QCoro::Task<QByteArray> getData(QString path, Query query = {}) const
    {
        return m_client->getDataIn(m_scope, std::move(path), std::move(query));
    }
    template<typename T> QCoro::Task<T> getJSON(QString path, Query query = {}) const
    {
        return m_client->getJSONIn<T>(m_scope, std::move(path), std::move(query));
    }
    template<typename T> QCoro::Task<QList<T>> getJSONArray(QString path, Query query = {}) const
    {
        return m_client->getJSONArrayIn<T>(m_scope, std::move(path), std::move(query));
    }
    /// A body read as it arrives into the reader makeReader gives (see APIClient::getStreamed).
    template<typename MakeReader> auto getStreamed(QString path, MakeReader makeReader) const
    {
        return m_client->getStreamedIn(m_scope, std::move(path), std::move(makeReader));
    }
    QCoro::Task<QList<QJsonObject>> getJSONDictionaryArray(QString path, Query query = {}) const
    {
        return m_client->getJSONDictionaryArrayIn(m_scope, std::move(path), std::move(query));
    }
    QCoro::Task<QByteArray> sendJSON(QByteArray method, QString path, QJsonObject body) const
    {
        return m_client->sendJSONIn(m_scope, std::move(method), std::move(path), std::move(body));
    }
    QCoro::Task<QByteArray> postJSON(QString path, QJsonObject body) const
    {
        return sendJSON(QByteArrayLiteral("POST"), std::move(path), std::move(body));
    }
    QCoro::Task<QByteArray> putJSON(QString path, QJsonObject body) const
    {
        return sendJSON(QByteArrayLiteral("PUT"), std::move(path), std::move(body));
    }
    QCoro::Task<QByteArray> patchJSON(QString path, QJsonObject body) const
    {
        return sendJSON(QByteArrayLiteral("PATCH"), std::move(path), std::move(body));
    }
    QCoro::Task<APIClient::FormResponse> postForm(QString path, Fields fields, bool checkAuth = true) const
    {
        return m_client->postFormIn(m_scope, std::move(path), std::move(fields), checkAuth);
    }
    QCoro::Task<APIClient::FormResponse> postMultipart(QString path, Fields fields,
                                                       QList<MultipartFile> files = {}) const
    {
        return m_client->postMultipartIn(m_scope, std::move(path), std::move(fields), std::move(files));
    }
    QCoro::Task<QString> deleteRequest(QString path) const
    {
        return m_client->deleteRequestIn(m_scope, std::move(path));
    }

    /**
     * Awaits requests that were started together, in the order given, and gives all their results. The first
     * failure in that order cancels the scope, so the requests still in flight end at once and their
     * cancellations are never what is thrown; it is thrown once every one has ended. For a scope that serves
     * this one piece of work (a load's, or a child()).
     */
    template<typename... T> QCoro::Task<std::tuple<T...>> all(QCoro::Task<T>... tasks) const
    {
        return scoped_client_detail::gather<T...>(m_scope, std::move(tasks)...);
    }

private:
    APIClient *m_client;
    RequestScope m_scope;
};
