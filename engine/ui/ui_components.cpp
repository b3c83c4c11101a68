// The engine's own component types, by the names prefabs use.
#include "engine/core/registry.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace engine {

// Ties each component class to the string that the registry knows it by. The string is separate
// from the class name: LegacyAnimation is registered as "Animation", while the others use their
// class name unchanged. Renaming a class therefore leaves prefabs alone, but changing a string
// breaks the prefabs that still use the old one. A new engine component needs its own line here,
// with a name not already taken.
void RegisterEngineComponents(ComponentRegistry& r) {
  r.Register<Image>("Image");
  r.Register<RawImage>("RawImage");
  r.Register<LineDrawer>("LineDrawer");
  r.Register<Text>("Text");
  r.Register<Button>("Button");
  r.Register<Toggle>("Toggle");
  r.Register<ToggleGroup>("ToggleGroup");
  r.Register<Dropdown>("Dropdown");
  r.Register<InputField>("InputField");
  r.Register<ScrollRect>("ScrollRect");
  r.Register<PullToRefresh>("PullToRefresh");
  r.Register<RecyclingList>("RecyclingList");
  r.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
  r.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  r.Register<GridLayoutGroup>("GridLayoutGroup");
  r.Register<LayoutElement>("LayoutElement");
  r.Register<CanvasGroup>("CanvasGroup");
  r.Register<RectMask>("RectMask");
  r.Register<SortingOverride>("SortingOverride");
  r.Register<Animator>("Animator");
  r.Register<LegacyAnimation>("Animation");
  r.Register<AudioSource>("AudioSource");
}

}  // namespace engine
