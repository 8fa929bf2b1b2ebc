/*
 * Builds a map from request path to JSON reply, in which a test server's handler can look up its
 * answers.
 */
#pragma once

#include "DashboardViewModel.h"
#include "TlsTestServer.h"

#include <QByteArray>
#include <QMap>

/// The five replies of a good dashboard load, by path; `n` gives each load figures of its own.
inline QMap<QByteArray, Reply> dashboardReplies(int n, const QByteArray &role = "vendor")
{
    // The digits are spliced into the JSON text, in two places behind another digit: n = 2 makes
    // total_cards 12 and today_access 62, while days_left, all and count become 2.
    const QByteArray k = QByteArray::number(n);
    return {
        {DashboardViewModel::StatsPath,
         Reply::json(R"({"total_cards": 1)" + k + R"(, "active_cards": 2, "online_cards": 3, "total_software": 4,
                        "total_users": 5, "today_access": 6)"
                     + k + "}")},
        {DashboardViewModel::SubscriptionPath,
         Reply::json(R"({"active": true, "on_trial": false, "plan": "yearly", "expires_at": "2027-01-01 00:00:00",
                        "days_left": )"
                     + k + "}")},
        {DashboardViewModel::CountsPath,
         Reply::json(R"({"counts": {"unused": 1, "used": 2, "expired": 3, "banned": 4, "all": )" + k + "}}")},
        {DashboardViewModel::UnreadPath, Reply::json(R"({"count": )" + k + "}")},
        {DashboardViewModel::ProfilePath, Reply::json(R"({"id": 1, "role": ")" + role + R"("})")},
    };
}
