// Where each screen image starts inside screenArt.
#include "app/art/art.h"

// Points into the one embedded array by adding up the sizes of the images stored before each, so a
// changed row count moves all later ones.
const ScreenImage* const titleImage = screenArt + artImageOffset(TitleArt);
const ScreenImage* const headerImage = screenArt + artImageOffset(HeaderArt);
const ScreenImage* const closingImage = screenArt + artImageOffset(ClosingArt);
const ScreenImage* const artistFormImage = screenArt + artImageOffset(ArtistFormArt);
const ScreenImage* const coderFormImage = screenArt + artImageOffset(CoderFormArt);
const ScreenImage* const courierFormImage = screenArt + artImageOffset(CourierFormArt);

// Role 0 starts at byte 9280, after pictures of 4000, 1280 and 4000 bytes; the role is not
// range-checked here.
const ScreenImage* formImage(int role) {
    return screenArt + artImageOffset(FirstFormArt + role);
}
