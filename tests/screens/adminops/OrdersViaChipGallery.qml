import QtQuick
// The orders section reached by its chip from the tenants section, not straight from the dashboard.
OrdersGallery {
    openedFrom: "tenants"
}
