import QtQuick

DashboardGallery { variant: "zero" }
