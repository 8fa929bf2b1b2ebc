import QtQuick

DashboardGallery { variant: "large" }
