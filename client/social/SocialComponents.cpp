/*
 * Gathers the registration of the store, ranking, personal and profile pages into one call, so a
 * new page group has to be added here.
 */
#include "client/social/SocialComponents.h"

#include "client/social/profile/PersonalPageController.h"
#include "client/social/profile/ProfileController.h"
#include "client/social/ranking/RankingController.h"
#include "client/social/store/ShopController.h"

namespace Zekora::Controllers {

void RegisterSocialComponents() {
  RegisterStoreComponents();
  RegisterRankingComponents();
  RegisterPersonalPageComponents();
  RegisterProfileComponents();  // the profile settings page
}

}  // namespace Zekora::Controllers
