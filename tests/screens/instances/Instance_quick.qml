import QtQuick

InstanceSheetGallery { sheet: "quick" }
