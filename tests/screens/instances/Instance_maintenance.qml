import QtQuick

InstanceSheetGallery { sheet: "maintenance" }
