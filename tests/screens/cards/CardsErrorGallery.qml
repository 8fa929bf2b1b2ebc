CardsGalleryScreen {
    withCards: false
    setUp: function(view) { screenFixtures.useBackEnd("refusing"); view.model.loadTask() }
}
