#include "BootLogo.h"

#include <algorithm>

namespace cart {

void MendLogo(Image& image) {
    std::copy(ConsoleLogo.begin(), ConsoleLogo.end(), image.begin() + LogoOffset);
}

} // namespace cart
