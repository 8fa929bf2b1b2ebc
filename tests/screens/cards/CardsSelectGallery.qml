CardsGalleryScreen {
    setUp: function(view) {
        view.screen.toggleSelectMode()
        view.model.toggleSelection("VT-3J7N-LM2Q-88ZA")
        view.model.toggleSelection("VT-9QWE-RTYU-1234")
    }
}
