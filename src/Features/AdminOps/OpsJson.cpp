/*
 * Turns reply bodies into JSON objects, failures into user notices and totals into page counts.
 * The pager's previous() and next() only request a page; m_page moves when setPage() is called.
 */
#include "OpsJson.h"

#include "APIClient.h"
#include "APIError.h"
#include "AppError.h"
#include "Logging.h"
#include "Notifications.h"
#include "ToastCenter.h"

#include <QJsonDocument>
#include <QJsonParseError>

QJsonObject opsObjectReply(const QByteArray &body)
{
    if (APIClient::looksLikeJSON(body)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            return document.object();
    }
    throw APIError::decoding(QStringLiteral("响应非 JSON 对象"));
}

void handleOpsError(const std::exception_ptr &error)
{
    // A null error means success, so callers can pass their outcome on without testing it; a
    // cancelled request also stays silent.
    if (!error || APIError::isCancellation(error))
        return;
    // Tested before the toast, so a lost sign-in posts the session notice alone.
    if (APIError::isLostSignIn(error)) {
        qCDebug(lcOps) << "sign-in lost";
        Notifications::instance().postSessionExpired();
        return;
    }
    const QString text = describeError(error);
    qCDebug(lcOps) << "failed:" << text;
    ToastCenter::shared()->show(text, ToastStyle::Error);
}

qint64 OpsPaging::pageCount(qint64 total, qint64 pageSize)
{
    const qint64 size = qMax<qint64>(1, pageSize);
    if (total <= 0)
        return 1;
    // Rounds up without adding to the total, which avoids overflow: 41 entries at 20 a page give 2
    // + 1 = 3 pages, 40 give 2.
    return total / size + (total % size != 0 ? 1 : 0);
}

QString OpsPaging::label(qint64 page, qint64 total, qint64 pageSize)
{
    return QStringLiteral("第 %1/%2 页 · 共 %3 条").arg(page).arg(pageCount(total, pageSize)).arg(total);
}

void OpsPaging::setPage(qint64 page)
{
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT changed();
    Q_EMIT pageChanged();
}

void OpsPaging::setTotal(qint64 total)
{
    if (m_total == total)
        return;
    m_total = total;
    Q_EMIT changed();
}

void OpsPaging::previous()
{
    if (canGoBack())
        Q_EMIT pageRequested(m_page - 1);
}

void OpsPaging::next()
{
    if (canGoForward())
        Q_EMIT pageRequested(m_page + 1);
}
