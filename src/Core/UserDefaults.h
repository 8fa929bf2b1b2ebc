#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

/// The app's small non-secret preferences (QSettings). Never holds a password, a cookie or a token.
class UserDefaults
{
public:
    /// The application's standard preferences (organisation and application name of the QCoreApplication).
    UserDefaults();
    /// Preferences kept in one INI file of their own (tests).
    explicit UserDefaults(const QString &iniFile);

    /// The text under the key; none when absent or not a text.
    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    /// The flag under the key; false when absent.
    [[nodiscard]] bool flag(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setFlag(const QString &key, bool value);
    void remove(const QString &key);

private:
    std::shared_ptr<QSettings> m_settings;
};
