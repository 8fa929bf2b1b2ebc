import Vantrel
CardsGalleryScreen {
    setUp: function(view) {
        view.model.toggleSelection("VT-3J7N-LM2Q-88ZA")
        view.model.toggleSelection("VT-8K2M-QX9P-44LD")
        view.screen.batchCommand(CardCommand.SetRemarks)
    }
}
