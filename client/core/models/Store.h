#pragma once
// The coin store and the daily prize.
#include <optional>
#include <string>
#include <vector>

#include "client/core/serial/Fields.h"

namespace Zekora::Models {

struct DailyPrizeModel {
  static constexpr const char* kXmlName = "DailyPrizeModel";
  std::string status;
  std::string description;
  std::string prize;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(status, "status");
    NV_FIELD(description, "description");
    NV_FIELD(prize, "prize");
  }
};

// What a product gives; arrives as JSON text in ProductModel::strItems.
struct ProductItemsModel {
  static constexpr const char* kXmlName = "ProductItemsModel";
  int coin = 0;
  float accAmount = 0;  // XP multiplier of a booster
  int accPeriod = 0;    // booster duration
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(coin, "coin");
    NV_FIELD(accAmount, "acc_amount");
    NV_FIELD(accPeriod, "acc_period");
  }
};

struct ProductModel {
  static constexpr const char* kXmlName = "ProductModel";
  int id = 0;
  std::string name;
  std::string icon;
  std::string strItems;                           // JSON text of a ProductItemsModel
  std::optional<ProductItemsModel> itemsObjects;  // its decoded form, filled by the store
  int price = 0;
  bool priceType = false;  // true: priced in coins
  int list = 0;            // shelf number
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(name, "name");
    NV_FIELD(icon, "icon");
    NV_FIELD(strItems, "items");
    NV_FIELD(itemsObjects, nullptr);
    NV_FIELD(price, "price");
    NV_FIELD(priceType, "price_type");
    NV_FIELD(list, "list");
  }
};

// One shelf of the coin store.
struct ProductsListModel {
  static constexpr const char* kXmlName = "ProductsListModel";
  std::vector<ProductModel> products;
  std::string name;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(products, "products");
    NV_FIELD(name, "name");
  }
};

}  // namespace Zekora::Models
