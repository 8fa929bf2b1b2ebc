#include "DashboardModels.h"

#include "Lenient.h"

DashboardStats DashboardStats::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "DashboardStats");
    DashboardStats s;
    s.totalCards = lenientInt(o, u"total_cards");
    s.activeCards = lenientInt(o, u"active_cards");
    s.onlineCards = lenientInt(o, u"online_cards");
    s.totalSoftware = lenientInt(o, u"total_software");
    s.totalUsers = lenientInt(o, u"total_users");
    s.todayAccess = lenientInt(o, u"today_access");
    return s;
}

UnreadCount UnreadCount::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "UnreadCount");
    return UnreadCount{lenientInt(o, u"count")};
}

QString AppUpdateInfo::identity() const { return client + u'-' + latestVersion; }

AppUpdateInfo AppUpdateInfo::fromJson(const QJsonValue &value)
{
    const QJsonObject o = requireObject(value, "AppUpdateInfo");
    AppUpdateInfo u;
    u.client = cleanedString(o, u"client");
    u.hasUpdate = lenientBool(o, u"has_update");
    u.forceUpdate = lenientBool(o, u"force_update");
    u.latestVersion = cleanedString(o, u"latest_version");
    u.currentVersion = cleanedString(o, u"current_version");
    u.updateURL = cleanedString(o, u"update_url");
    u.updateContent = lenientString(o, u"update_content");
    u.minVersion = cleanedString(o, u"min_version");
    u.pushedAt = cleanedString(o, u"pushed_at");
    u.sha256 = cleanedString(o, u"sha256");
    return u;
}
