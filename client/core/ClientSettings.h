#pragma once
// The client's settings, with their defaults: where the game server is, the store app and its
// links, this game's package id, the ad service's key and every ad placement. Everything that
// needs one of these reads it here; the developer options can still point the run at another
// server (stored in the local data), and "--server" fixes one for the run.
#include <string>

namespace Zekora {

struct ClientSettings {
  // The production game server: scheme and host, HTTPS, no trailing "/".
  static inline std::string productionServer = "https://api.norvane.ir";

  // This game in the store, and its developer's page there.
  static inline std::string gamePackage = "ir.norvane.game";
  static inline std::string developerName = "norvane";

  // The store app, reached by its package id; "{id}" in a link stands for a package or a
  // developer name. Where there is no store app (the desktop) the web pages open instead.
  static inline std::string storePackage = "com.farsitel.bazaar";
  static inline std::string storeAppDetailsLink = "bazaar://details?id={id}";
  static inline std::string storeDeveloperLink = "bazaar://collection?slug=by_author&aid={id}";
  static inline std::string storeAppDetailsWeb = "https://cafebazaar.ir/app/{id}";
  static inline std::string storeDeveloperWeb = "https://cafebazaar.ir/developer/{id}";

  // The rewarded-video and native-ad service: its application key and one placement per
  // caller (36-character UUID texts).
  static inline std::string adServiceKey = "1991d545-318f-4a47-b85d-b8cebeb292da";
  static inline std::string adPlacementStoreVideo = "28ca381d-b52b-4aca-9932-5939562af6f5";
  static inline std::string adPlacementDoubleCoins = "68991ff3-ee69-4727-87c2-b9a114b89380";
  static inline std::string adPlacementExtraGame = "29dba447-9a09-4a07-8a96-dc512f520a8f";
  static inline std::string adPlacementChangeSuggestions = "62bf8c7c-657c-463c-94a1-1c4331bcb28c";
  static inline std::string adPlacementExitDialog = "be27589b-0184-4f68-90ba-16088b7c9696";
};

}  // namespace Zekora
