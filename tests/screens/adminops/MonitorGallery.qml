import QtQuick
OpsGallery {
    tab: "monitor"
    superadmin: true
    reply: ({ uptime_str: "3天4小时12分钟", cpu_percent: 12.5, ram_percent: 63.2, ram_used_mb: 10342, ram_total_mb: 16384,
              disk_percent: 41, disk_used_gb: 81.9, disk_total_gb: 200,
              db_stats: { verification_logs: 600, cards: 2140, accounts: 76, Sessions: 9, orders: 163, device_blacklist: 5 } })
}
