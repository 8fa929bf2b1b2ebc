CardsGalleryScreen {
    withCards: false
    setUp: function(view) { screenFixtures.useBackEnd("silent"); view.model.loadTask() }
}
