import QtQuick

DashboardGallery { variant: "error" }
