CardsGalleryScreen {
    setUp: function(view) { screenFixtures.useBackEnd("refusing"); view.screenState.openGenerate() }
}
