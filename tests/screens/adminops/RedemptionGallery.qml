import QtQuick
OpsGallery {
    tab: "redemption"
    superadmin: true
    reply: ({ items: [
        { id: 31, code: "VANTREL-7KQM-2HXD-9PWA", status: "unused" },
        { id: 30, code: "VANTREL-J3TN-8VCE-4LRB", status: "used" },
        { id: 29, code: "VANTREL-QZ5F-6MGY-2KDS", status: "unused" },
        { id: 28, code: "VANTREL-HB9W-3XUP-7NEJ" }
    ] })
    after: function (view) { view.section.ops.plan = "custom" }
}
