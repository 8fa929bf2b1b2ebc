import QtQuick

AnnouncementsGallery { list: "[]" }
