CardsGalleryScreen {
    setUp: function(view) { view.screen.rowLongPressed(view.model.list.data(view.model.list.index(3, 0), 257)) }
}
