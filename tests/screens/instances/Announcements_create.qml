import QtQuick

AnnouncementsGallery { sheet: "create" }
