CardsGalleryScreen {
    setUp: function(view) { screenFixtures.useBackEnd("refusing"); view.screen.openGenerate() }
}
