import QtQuick

AnnouncementsGallery { sheet: "quick" }
