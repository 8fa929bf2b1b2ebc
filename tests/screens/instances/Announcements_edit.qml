import QtQuick

AnnouncementsGallery { sheet: "edit" }
