#pragma once
// The dressed avatar and the avatar item catalogue.
#include <optional>
#include <string>

#include "client/core/serial/Fields.h"

namespace Models {

// For each part an item id (no value: the part is not worn), a picture address and a colour.
struct AvatarModel {
  static constexpr const char* kXmlName = "AvatarModel";
  std::optional<int> Brain;
  std::string BrainLink;
  std::string BrainColor;
  std::optional<int> Eye;
  std::string EyeLink;
  std::string EyeColor;
  std::optional<int> Glass;
  std::string GlassLink;
  std::string GlassColor;
  std::optional<int> Mustache;
  std::string MustacheLink;
  std::string MustacheColor;
  std::optional<int> Mouth;
  std::string MouthLink;
  std::string MmouthColor;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(Brain, "brain");
    NV_FIELD(BrainLink, "brain_link");
    NV_FIELD(BrainColor, "brain_color");
    NV_FIELD(Eye, "eye");
    NV_FIELD(EyeLink, "eye_link");
    NV_FIELD(EyeColor, "eye_color");
    NV_FIELD(Glass, "glass");
    NV_FIELD(GlassLink, "glass_link");
    NV_FIELD(GlassColor, "glass_color");
    NV_FIELD(Mustache, "mustache");
    NV_FIELD(MustacheLink, "mustache_link");
    NV_FIELD(MustacheColor, "mustache_color");
    NV_FIELD(Mouth, "mouth");
    NV_FIELD(MouthLink, "mouth_link");
    NV_FIELD(MmouthColor, "mouth_color");
  }
};

// One item of the avatar catalogue.
struct AvatarItemModel {
  static constexpr const char* kXmlName = "AvatarItemModel";
  int ID = 0;
  int Price = 0;
  std::string PriceType;
  std::string Part;
  std::string URL;
  std::string Color;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(ID, "id");
    NV_FIELD(Price, "price");
    NV_FIELD(PriceType, "price_type");
    NV_FIELD(Part, "part");
    NV_FIELD(URL, "image_path");
    NV_FIELD(Color, "color");
  }
};

}  // namespace Models

namespace Zekora::Models {
using ::Models::AvatarItemModel;
using ::Models::AvatarModel;
}  // namespace Zekora::Models
