// Mobile number and e-mail confirmation: the four code routes.
#include "server/game/verification.hpp"

#include "server/game/accounts.hpp"
#include "server/http/router.hpp"

namespace norvane::server {
namespace {

using game::CodeChannel;

// The string_view makes this a comparison of text, not of pointers. Any channel not named "sms"
// reads its address from the email field.
const char* field_of(const CodeChannel& ch) {
  return std::string_view(ch.name) == "sms" ? "mobile" : "email";
}

void own_record(Ctx& ctx) {
  ctx.json(ctx.app.store.read_single([&](Tx& tx) { return user_json(tx, ctx.app, ctx.user_id, View::Own); }));
}

void send_route(const CodeChannel& ch, Ctx& ctx) {
  // Sending and verifying both pass the field through code_destination, so a code is confirmed
  // against the same form of address it was sent to.
  const auto to = game::code_destination(ch, ctx.need(field_of(ch)));
  game::send_code(ctx.app, ctx.user_id, ch, to, ctx.req.remote_addr);
  own_record(ctx);
}

void verify_route(const CodeChannel& ch, Ctx& ctx) {
  const auto to = game::code_destination(ch, ctx.need(field_of(ch)));
  game::confirm_code(ctx.app, ctx.user_id, ch, to, ctx.need("code"));
  // Runs only if confirm_code returns without throwing, so the record is read after the
  // confirmation.
  own_record(ctx);
}

void setup(Router& r, App&) {
  using game::email_channel;
  using game::sms_channel;
  // The channels are not locals, so these lambdas can name them without a capture.
  r.add("POST", "/user_management/sms/send/", Auth::Token, [](Ctx& ctx) { send_route(sms_channel, ctx); });
  r.add("POST", "/user_management/sms/verify/", Auth::Token,
        [](Ctx& ctx) { verify_route(sms_channel, ctx); });
  r.add("POST", "/user_management/email/send/", Auth::Token,
        [](Ctx& ctx) { send_route(email_channel, ctx); });
  r.add("POST", "/user_management/email/verify/", Auth::Token,
        [](Ctx& ctx) { verify_route(email_channel, ctx); });
}

[[maybe_unused]] const bool registered = register_area("verification", &setup);

}  // namespace
}  // namespace norvane::server
