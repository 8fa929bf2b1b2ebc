import QtQuick

InstanceSheetGallery { sheet: "create" }
