#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// One announcement that the client programs show.
struct Announcement {
    Q_GADGET
    QML_VALUE_TYPE(announcement)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(bool isActive MEMBER isActive CONSTANT)
    Q_PROPERTY(QString softwareName MEMBER softwareName CONSTANT)
    Q_PROPERTY(QVariant softwareID READ softwareIDForQml CONSTANT)
    Q_PROPERTY(QString content MEMBER content CONSTANT)

public:
    qint64 id = 0;
    QString title;
    bool isActive = false;
    QString softwareName;
    std::optional<qint64> softwareID; ///< none when the announcement is linked to no instance
    QString content;                  ///< HTML

    /// The linked instance's id, or an invalid QVariant when none.
    [[nodiscard]] QVariant softwareIDForQml() const;

    [[nodiscard]] static Announcement fromJson(const QJsonValue &value);
    friend bool operator==(const Announcement &, const Announcement &) = default;
};
[[nodiscard]] size_t qHash(const Announcement &announcement, size_t seed = 0) noexcept;
