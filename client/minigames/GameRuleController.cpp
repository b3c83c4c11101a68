/*
 * Builds the rule rows from the stored game data when the behaviour awakes. Load may first replace
 * the two row templates, and Awake then instantiates one of them under this node for each rule.
 */
#include "client/minigames/GameRuleController.h"

#include "client/core/store/DataManager.h"
#include "client/platform/image/PictureTarget.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

void GameRuleController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  textRuleItem = ctx.String(j, "textRuleItem", textRuleItem);
  imageRuleItem = ctx.String(j, "imageRuleItem", imageRuleItem);
}

void GameRuleController::Awake() {
  auto& data = Project::Common::Controllers::DataManager::gameData;
  if (!data) return;
  for (const std::string& rule : data->gameRules) {
    // rfind with position 0 is a starts-with test. "image_url:abc" is a picture row and loads
    // "abc".
    if (rule.rfind(kImagePrefix, 0) == 0) {
      engine::Node* item = world()->Instantiate(imageRuleItem, node());
      if (item == nullptr) continue;
      auto* image = item->GetComponentInChildren<engine::RawImage>();
      if (image != nullptr && pictures != nullptr)
        Platform::ShowPicture(*pictures, image, rule.substr(std::string(kImagePrefix).size()), 0.5f);
    } else {
      engine::Node* item = world()->Instantiate(textRuleItem, node());
      if (item == nullptr) continue;
      // The text is looked for under the row's second child when there is one, otherwise in the
      // whole row.
      engine::Node* holder = item->Child(1) != nullptr ? item->Child(1) : item;
      if (auto* text = holder->GetComponentInChildren<engine::Text>()) text->SetText(rule);
    }
  }
}

}  // namespace Zekora::Controllers
