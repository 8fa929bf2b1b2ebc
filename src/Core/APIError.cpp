#include "APIError.h"

#include "HTMLScraper.h"
#include "Utf8.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

QString APIError::errorDescription() const
{
    switch (m_kind) {
    case Kind::Transport:
    case Kind::Server:
        return m_text;
    case Kind::Http:
        if (m_text.isEmpty())
            return QStringLiteral("请求失败 (HTTP %1)").arg(m_status);
        return m_text;
    case Kind::Decoding:
        return QStringLiteral("数据解析失败：") + m_text;
    case Kind::NotAuthenticated:
        return QStringLiteral("登录已失效，请重新登录");
    case Kind::InvalidResponse:
        return QStringLiteral("服务器返回异常");
    case Kind::Cancelled:
        return QStringLiteral("请求已取消");
    }
    return QStringLiteral("服务器返回异常");
}

QString APIError::extractMessage(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonObject object = document.object();
        for (const char *key : {"msg", "error", "detail", "message"}) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (value.isString() && !value.toString().isEmpty())
                return value.toString();
        }
        const QJsonValue nested = object.value(QLatin1String("data")).toObject().value(QLatin1String("msg"));
        if (nested.isString())
            return nested.toString();
        return {};
    }
    const QString text = decodeUtf8OrEmpty(body);
    if (text.isEmpty())
        return {};
    return HTMLScraper::plainMessage(text);
}

bool APIError::isCancellation(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.isCancelled();
    } catch (...) {
        return false;
    }
}
