import QtQuick

DashboardGallery { variant: "vendor" }
