CardsGalleryScreen {
    setUp: function(view) { view.screen.openActions() }
}
