CardsGalleryScreen {
    setUp: function(view) { view.screen.rowTapped(view.model.list.data(view.model.list.index(5, 0), 257)) }
}
