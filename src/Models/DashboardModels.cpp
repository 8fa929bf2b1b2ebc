/*
 * Builds the dashboard records from JSON replies. Each fromJson first insists on an object,
 * throwing DecodingError otherwise, and then reads the fields leniently, so a missing or unusable
 * field becomes zero, false or empty text instead of failing the whole reply.
 */
#include "DashboardModels.h"

#include "Lenient.h"

DashboardStats DashboardStats::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "DashboardStats");
    DashboardStats s;
    s.totalCards = intFromRealText(o, u"total_cards");
    s.activeCards = intFromRealText(o, u"active_cards");
    s.onlineCards = intFromRealText(o, u"online_cards");
    s.totalSoftware = intFromRealText(o, u"total_software");
    s.totalUsers = intFromRealText(o, u"total_users");
    s.todayAccess = intFromRealText(o, u"today_access");
    return s;
}

UnreadCount UnreadCount::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "UnreadCount");
    return UnreadCount{intFromRealText(o, u"count")};
}

// Client "app" with latest version "1.2.0" gives "app-1.2.0", so a new version changes the
// identity while new release notes alone do not.
QString AppUpdateInfo::identity() const { return client + u'-' + latestVersion; }

AppUpdateInfo AppUpdateInfo::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "AppUpdateInfo");
    AppUpdateInfo u;
    u.client = cleanedText(o, u"client");
    u.hasUpdate = boolFromYesOrY(o, u"has_update");
    u.forceUpdate = boolFromYesOrY(o, u"force_update");
    u.latestVersion = cleanedText(o, u"latest_version");
    u.currentVersion = cleanedText(o, u"current_version");
    u.updateURL = cleanedText(o, u"update_url");
    // Read without cleaning, so surrounding spaces and a text such as "none" survive; cleanedText
    // would strip or empty them.
    u.updateContent = scalarText(o, u"update_content");
    u.minVersion = cleanedText(o, u"min_version");
    u.pushedAt = cleanedText(o, u"pushed_at");
    u.sha256 = cleanedText(o, u"sha256");
    return u;
}
