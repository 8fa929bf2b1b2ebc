import QtQuick

DashboardGallery { variant: "vendor"; scrolledToEnd: true }
