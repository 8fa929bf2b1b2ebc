import QtQuick

InstanceSheetGallery { sheet: "edit" }
