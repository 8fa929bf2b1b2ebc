CardsGalleryScreen {
    setUp: function(view) { screenFixtures.useBackEnd("silent"); view.screen.openGenerate() }
}
