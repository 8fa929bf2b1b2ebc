import QtQuick

DashboardGallery { variant: "superadmin"; scrolledToEnd: true }
