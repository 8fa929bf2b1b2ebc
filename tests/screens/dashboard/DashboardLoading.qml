import QtQuick

DashboardGallery { variant: "loading" }
