CardsGalleryScreen {
    setUp: function(view) { view.screenState.openActions() }
}
