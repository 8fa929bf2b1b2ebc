#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// Reads the back end's date texts (a text without zone is UTC) and writes them for display in "zh_CN".
class DateFormatterHelper
{
public:
    /// The instant of a back-end date text; none for an empty, placeholder or unreadable text.
    [[nodiscard]] static std::optional<QDateTime> date(const QString &text);
    /// "yyyy-MM-dd HH:mm" in the zone; an unreadable text comes back unchanged, "" or "none" as "—".
    [[nodiscard]] static QString dateTime(const QString &text, const QTimeZone &zone = QTimeZone::systemTimeZone());
    /// "MM-dd HH:mm" in the zone, with the same fallbacks as dateTime.
    [[nodiscard]] static QString shortDateTime(const QString &text,
                                               const QTimeZone &zone = QTimeZone::systemTimeZone());
    /// "刚刚", "5 分钟前", "3 天后", "即将到期"…, or the full date from 30 days back; "—" when unreadable.
    [[nodiscard]] static QString relative(const QString &text, const QDateTime &now = QDateTime::currentDateTimeUtc(),
                                          const QTimeZone &zone = QTimeZone::systemTimeZone());
};

/// Shortens large counts with 万 and 亿.
class NumberFormatterHelper
{
public:
    /// 9999 stays 9999; 12345 gives "1.2万"; 123456789 gives "1.2亿" (rounded as C's "%.1f").
    [[nodiscard]] static QString compact(qint64 n);
};

/// The formatting helpers for QML, in the device's time zone and at the current time.
class Formatters : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    [[nodiscard]] Q_INVOKABLE QString dateTime(const QString &text) const
    {
        return DateFormatterHelper::dateTime(text);
    }
    [[nodiscard]] Q_INVOKABLE QString shortDateTime(const QString &text) const
    {
        return DateFormatterHelper::shortDateTime(text);
    }
    [[nodiscard]] Q_INVOKABLE QString relative(const QString &text) const
    {
        return DateFormatterHelper::relative(text);
    }
    [[nodiscard]] Q_INVOKABLE QString compact(qint64 n) const { return NumberFormatterHelper::compact(n); }
};
