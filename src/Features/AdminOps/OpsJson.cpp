#include "OpsJson.h"

#include "APIClient.h"
#include "APIError.h"
#include "AppError.h"
#include "Lenient.h"
#include "Logging.h"
#include "Notifications.h"
#include "ToastCenter.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

QString dictStr(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    switch (value.type()) {
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default: return lenientString(value);
    }
}

qint64 dictInt(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    switch (value.type()) {
    case QJsonValue::Double: {
        if (const auto whole = wholeNumber(value))
            return *whole;
        const double d = std::trunc(value.toDouble());
        if (std::isnan(d))
            return 0;
        if (d >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    case QJsonValue::Bool: return value.toBool() ? 1 : 0;
    case QJsonValue::String: return parseIntegerText(trimmedBlanks(value.toString())).value_or(0);
    default: return 0;
    }
}

bool dictBool(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: return std::trunc(value.toDouble()) != 0.0;
    case QJsonValue::String: {
        const QString word = trimmedBlanks(value.toString()).toLower();
        return word == u"true" || word == u"1" || word == u"yes" || word == u"on";
    }
    default: return false;
    }
}

QJsonObject dictObject(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

QList<QJsonObject> dictObjectList(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return {};
    const QJsonArray array = value.toArray();
    QList<QJsonObject> list;
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return {};
        list.append(element.toObject());
    }
    return list;
}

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
    if (!error || APIError::isCancellation(error))
        return;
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
