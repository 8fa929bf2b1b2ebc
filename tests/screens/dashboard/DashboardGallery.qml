import Vantrel
import QtQuick

// The dashboard screen drawn from fixed figures, one `variant` per rendered screen.
Item {
    id: gallery
    width: 390
    height: 844

    property string variant: "vendor"
    /// Shows the end of the screen (quick actions, the super-administrator card, the footer).
    property bool scrolledToEnd: false

    readonly property var figures: ({
        vendor: {
            stats: { total_cards: 1280, active_cards: 342, online_cards: 57, total_software: 6, total_users: 311, today_access: 4821 },
            subscription: { active: true, on_trial: false, plan: "quarterly", expires_at: "2027-03-01 08:00:00", days_left: 45 },
            counts: { counts: { unused: 712, used: 342, expired: 201, banned: 25, all: 1280 } },
            unreadFeedbackText: "5", isSuperadmin: false
        },
        superadmin: {
            stats: { total_cards: 98342, active_cards: 40211, online_cards: 3290, total_software: 148, total_users: 38712, today_access: 216733 },
            subscription: { active: true, on_trial: false, plan: "yearly", expires_at: "2027-11-30 00:00:00", days_left: 400 },
            counts: { counts: { unused: 50012, used: 40211, expired: 8118, banned: 1, all: 98342 } },
            unreadFeedbackText: "0", isSuperadmin: true
        },
        zero: {
            stats: {}, subscription: { active: false, plan: "monthly", expires_at: "", days_left: 0 },
            counts: { counts: {} }, unreadFeedbackText: "0", isSuperadmin: false
        },
        large: {
            stats: { total_cards: "9223372036854775807", active_cards: "9007199254740993", online_cards: "123456789012345",
                     total_software: "4294967296", total_users: "99999999999", today_access: "9223372036854775807" },
            subscription: { active: false, on_trial: true, plan: "custom-enterprise", expires_at: "none", days_left: "-9223372036854775807" },
            counts: { counts: { unused: "9223372036854775807", used: 1, expired: "4611686018427387904", banned: 0, all: "9223372036854775807" } },
            unreadFeedbackText: "9007199254740993", isSuperadmin: true
        }
    })
    readonly property var shown: figures[variant] || figures.vendor

    function named(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    Timer {
        running: gallery.scrolledToEnd
        interval: 200
        onTriggered: {
            const scroll = gallery.named(loader.item, "dashboardScroll")
            scroll.contentY = Math.max(0, scroll.contentHeight - scroll.height)
        }
    }

    // Built once the version is set: the footer reads it when it is made.
    Component.onCompleted: {
        Qt.application.version = "1.8.1"
        loader.active = true
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: dashboard
    }

    Component {
        id: dashboard
        DashboardView {
            source: ({
                stats: gallery.shown.stats,
                subscription: gallery.shown.subscription,
                counts: gallery.shown.counts,
                unreadFeedbackText: gallery.shown.unreadFeedbackText,
                isSuperadmin: gallery.shown.isSuperadmin,
                isLoading: gallery.variant === "loading",
                errorMessage: gallery.variant === "error" ? "请求失败 (HTTP 502)" : "",
                hasLoadedOnce: gallery.variant !== "loading" && gallery.variant !== "error",
                contentState: gallery.variant === "loading" ? LoadableViewModel.Loading
                            : gallery.variant === "error" ? LoadableViewModel.Error : LoadableViewModel.Content
            })
        }
    }
}
