#include "client/social/SocialComponents.h"

#include "client/social/store/ShopController.h"

namespace Zekora::Controllers {

void RegisterSocialComponents() {
  RegisterStoreComponents();
}

}  // namespace Zekora::Controllers
