CardsGalleryScreen {}
