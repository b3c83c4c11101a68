#pragma once
// The device back key on the home screen. While a tutorial overlay is up the key is
// switched off; `fullyDisableBack` switches it off whatever shows.
namespace Zekora::Controllers {

class BackController {
 public:
  static inline bool disableBack = false;
  static inline bool fullyDisableBack = false;
};

}  // namespace Zekora::Controllers
