CardsGalleryScreen {
    setUp: function(view) { view.model.searchText = "nothing-matches" }
}
