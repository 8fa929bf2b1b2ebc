CardsGalleryScreen {
    setUp: function(view) { screenFixtures.publishCards(view.model, "[]", "{}") }
}
