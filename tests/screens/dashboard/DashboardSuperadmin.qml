import QtQuick

DashboardGallery { variant: "superadmin" }
