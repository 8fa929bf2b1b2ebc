CardsGalleryScreen {
    setUp: function(view) { screenFixtures.useBackEnd("silent"); view.screenState.openGenerate() }
}
