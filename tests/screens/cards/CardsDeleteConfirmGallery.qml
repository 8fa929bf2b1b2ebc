import Vantrel
CardsGalleryScreen {
    setUp: function(view) {
        view.model.toggleSelection("VT-3J7N-LM2Q-88ZA")
        view.model.toggleSelection("VT-8K2M-QX9P-44LD")
        view.model.toggleSelection("VT-ZX12-CV34-BN56")
        view.screen.batchCommand(CardCommand.Delete)
    }
}
