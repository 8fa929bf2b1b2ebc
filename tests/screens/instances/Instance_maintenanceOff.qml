import QtQuick

InstanceSheetGallery { sheet: "maintenanceOff" }
