import QtQuick
OrdersGallery {
    after: function (view) {
        const ops = view.section.ops
        ops.toggleMoreFilters()
        ops.toggleSelected(1)
        ops.toggleSelected(2)
    }
}
