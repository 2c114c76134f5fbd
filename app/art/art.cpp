// Where each screen image starts inside screenArt: the images follow one
// another with no gap, title first.
#include "app/art/art.h"

namespace {

constexpr int imageBytes(int rows) {
    return rows * screenColumns * bytesPerCell;
}

constexpr int titleOffset = 0;
constexpr int headerOffset = titleOffset + imageBytes(titleImageRows);
constexpr int closingOffset = headerOffset + imageBytes(headerImageRows);
constexpr int artistFormOffset = closingOffset + imageBytes(closingImageRows);
constexpr int coderFormOffset = artistFormOffset + imageBytes(artistFormImageRows);
constexpr int courierFormOffset = coderFormOffset + imageBytes(coderFormImageRows);
constexpr int artBytes = courierFormOffset + imageBytes(courierFormImageRows);

static_assert(artBytes == sizeof screenArt, "the six images fill screenArt exactly");

} // namespace

const ScreenImage* const titleImage = screenArt + titleOffset;
const ScreenImage* const headerImage = screenArt + headerOffset;
const ScreenImage* const closingImage = screenArt + closingOffset;
const ScreenImage* const artistFormImage = screenArt + artistFormOffset;
const ScreenImage* const coderFormImage = screenArt + coderFormOffset;
const ScreenImage* const courierFormImage = screenArt + courierFormOffset;
