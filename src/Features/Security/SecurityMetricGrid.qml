import Vantrel
import QtQuick
import QtQuick.Layouts

// The ban counts and the 7-day incident count, two tiles a row.
GridLayout {
    id: root

    required property securitySnapshot snapshot

    columns: 2
    rowSpacing: 10
    columnSpacing: 10

    StatTile {
        objectName: "tileBannedIPs"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        label: "封禁 IP"
        value: root.snapshot.bannedIPsText
        icon: "network.slash"
        tint: Palette.coral
    }
    StatTile {
        objectName: "tileBannedHWIDs"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        label: "封禁机器码"
        value: root.snapshot.bannedHWIDsText
        icon: "desktopcomputer"
        tint: Palette.amber
    }
    StatTile {
        objectName: "tileBannedCards"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        label: "封禁卡密"
        value: root.snapshot.bannedCardsText
        icon: "key.slash.fill"
        tint: Palette.violet
    }
    StatTile {
        objectName: "tileIncidents7d"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        label: "近 7 天事件"
        value: root.snapshot.incidents7dText
        icon: "waveform.path.ecg"
        tint: Palette.sky
    }
}
