#pragma once
// Puts a downloaded picture into a picture on the screen.
#include <string>

#include "client/platform/image/ImageLoader.h"

namespace engine {
class RawImage;
}

namespace Zekora::Platform {

// Shows the picture at `url` in `target`: at once when it is in the memory or disk cache,
// else when its download arrives. With fadeSeconds above 0 it fades in from transparent to
// the target's own alpha. A failed or non-picture download leaves the target as it was
// (the loader logs it). The wait belongs to the target's node and ends silently with it.
// `loader` must outlive every target it serves.
void ShowPicture(ImageLoader& loader, engine::RawImage* target, const std::string& url,
                 float fadeSeconds = 0);

}  // namespace Zekora::Platform
