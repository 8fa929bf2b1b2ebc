/*
 * Keeps preferences in one QSettings object that copies of a UserDefaults share, so a write
 * through one copy is seen by the others. Writes and removals sync at once.
 */
#include "UserDefaults.h"

#include <QSettings>

UserDefaults::UserDefaults() : m_settings(std::make_shared<QSettings>()) {}

UserDefaults::UserDefaults(const QString &iniFile)
    : m_settings(std::make_shared<QSettings>(iniFile, QSettings::IniFormat))
{}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // A value held as another type gives none instead of being converted to text.
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// toBool() also accepts text: "false" and "0" give false, other non-empty text gives true.
bool UserDefaults::flag(const QString &key) const { return m_settings->value(key, false).toBool(); }

bool UserDefaults::contains(const QString &key) const { return m_settings->contains(key); }

void UserDefaults::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void UserDefaults::setFlag(const QString &key, bool value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void UserDefaults::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}
