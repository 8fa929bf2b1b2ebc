import QtQuick
OrdersGallery {
    after: function (view) {
        const ops = view.section.ops
        ops.selectAll()
        ops.askDeleteUnpaid()
    }
}
