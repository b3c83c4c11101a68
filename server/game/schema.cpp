// Tables of accounts, coins, catalogues and start-up data.
#include "server/store/migrations.hpp"

namespace norvane::server {
namespace {

// Tables are created in dependency order: users comes first because most later tables reference
// it, and mini_games, avatar_items and product_lists precede the tables that point at them.
// Uniqueness of names rests on username_lower, so "Ali" and "ALI" collide while username keeps the
// spelling; sign-up relies on that constraint when two requests race. Email and mobile stay NULL
// when absent, since NULLs do not collide under UNIQUE but two empty strings would. A NULL
// password_hash lets a first password be set without a current one. The CHECK on coin makes an
// update from 30 to -20 fail instead of storing a debt.
[[maybe_unused]] const bool schema_registered = register_migration({1, "accounts and catalogues", R"SQL(
CREATE TABLE users (
  id $ID,
  username TEXT NOT NULL,
  username_lower TEXT NOT NULL UNIQUE,
  password_hash TEXT,
  isguest BIGINT NOT NULL DEFAULT 1,
  email TEXT UNIQUE,
  mobile TEXT UNIQUE,
  coin BIGINT NOT NULL DEFAULT 0 CHECK (coin >= 0),
  xp BIGINT NOT NULL DEFAULT 0,
  level BIGINT NOT NULL DEFAULT 1,
  score DOUBLE PRECISION NOT NULL DEFAULT 0,
  weekly_score DOUBLE PRECISION NOT NULL DEFAULT 0,
  gender BIGINT NOT NULL DEFAULT 0,
  education BIGINT NOT NULL DEFAULT 0,
  province BIGINT NOT NULL DEFAULT 0,
  age_range BIGINT NOT NULL DEFAULT 0,
  color TEXT NOT NULL DEFAULT 'EDC000',
  invitation_code TEXT NOT NULL UNIQUE,
  inviter_id BIGINT REFERENCES users(id),
  insta_id TEXT,
  pushe_id TEXT,
  device_id TEXT,
  unlimited_until BIGINT NOT NULL DEFAULT 0,
  acc_until BIGINT NOT NULL DEFAULT 0,
  acc_amount DOUBLE PRECISION NOT NULL DEFAULT 1,
  avatar_brain BIGINT, avatar_brain_color TEXT,
  avatar_eye BIGINT, avatar_eye_color TEXT,
  avatar_glass BIGINT, avatar_glass_color TEXT,
  avatar_mustache BIGINT, avatar_mustache_color TEXT,
  avatar_mouth BIGINT, avatar_mouth_color TEXT,
  wins BIGINT NOT NULL DEFAULT 0,
  losses BIGINT NOT NULL DEFAULT 0,
  draws BIGINT NOT NULL DEFAULT 0,
  must_change_password BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE INDEX users_score ON users(score);
CREATE INDEX users_weekly_score ON users(weekly_score);
CREATE INDEX users_inviter ON users(inviter_id);

CREATE TABLE tokens (
  hash TEXT PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  created_at BIGINT NOT NULL
);
CREATE INDEX tokens_user ON tokens(user_id);

CREATE TABLE ledger (
  id $ID,
  user_id BIGINT NOT NULL REFERENCES users(id),
  delta BIGINT NOT NULL,
  balance BIGINT NOT NULL,
  reason TEXT NOT NULL,
  ref TEXT NOT NULL DEFAULT '',
  at BIGINT NOT NULL
);
CREATE INDEX ledger_user ON ledger(user_id, reason, at);

CREATE TABLE user_flags (
  user_id BIGINT NOT NULL REFERENCES users(id),
  flag TEXT NOT NULL,
  value BIGINT NOT NULL,
  PRIMARY KEY (user_id, flag)
);

CREATE TABLE login_failures (
  id $ID,
  subject TEXT NOT NULL,
  at BIGINT NOT NULL
);
CREATE INDEX login_failures_subject ON login_failures(subject, at);

CREATE TABLE verification_codes (
  id $ID,
  user_id BIGINT NOT NULL REFERENCES users(id),
  channel TEXT NOT NULL,
  destination TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  sent_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  attempts BIGINT NOT NULL DEFAULT 0,
  used BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX verification_codes_user ON verification_codes(user_id, channel, sent_at);

CREATE TABLE mini_games (
  id BIGINT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  brain_type BIGINT NOT NULL,
  mini_game_type BIGINT NOT NULL,
  question_number BIGINT NOT NULL,
  persian_name TEXT NOT NULL,
  persian_title TEXT NOT NULL,
  wrong_delay DOUBLE PRECISION NOT NULL,
  color1 TEXT NOT NULL,
  color2 TEXT NOT NULL,
  unlock_level BIGINT NOT NULL,
  answering_time DOUBLE PRECISION NOT NULL,
  difficulty_level TEXT NOT NULL
);

CREATE TABLE user_mini_games (
  user_id BIGINT NOT NULL REFERENCES users(id),
  mini_game_id BIGINT NOT NULL REFERENCES mini_games(id),
  unlocked BIGINT NOT NULL DEFAULT 0,
  trying_number BIGINT NOT NULL DEFAULT 0,
  plays BIGINT NOT NULL DEFAULT 0,
  total_time DOUBLE PRECISION NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, mini_game_id)
);

CREATE TABLE avatar_items (
  id BIGINT PRIMARY KEY,
  part TEXT NOT NULL,
  price BIGINT NOT NULL,
  price_type TEXT NOT NULL,
  image_path TEXT NOT NULL,
  color TEXT NOT NULL DEFAULT ''
);

CREATE TABLE user_avatar_items (
  user_id BIGINT NOT NULL REFERENCES users(id),
  item_id BIGINT NOT NULL REFERENCES avatar_items(id),
  bought_at BIGINT NOT NULL,
  PRIMARY KEY (user_id, item_id)
);

CREATE TABLE product_lists (
  id BIGINT PRIMARY KEY,
  name TEXT NOT NULL
);

CREATE TABLE products (
  id BIGINT PRIMARY KEY,
  list_id BIGINT NOT NULL REFERENCES product_lists(id),
  name TEXT NOT NULL,
  icon TEXT NOT NULL,
  items TEXT NOT NULL,
  price BIGINT NOT NULL,
  price_in_coins BIGINT NOT NULL
);

CREATE TABLE game_rules (
  position BIGINT PRIMARY KEY,
  body TEXT NOT NULL
);

CREATE TABLE app_versions (
  id $ID,
  version_number TEXT NOT NULL,
  description TEXT NOT NULL,
  app_link TEXT NOT NULL,
  mandatory BIGINT NOT NULL DEFAULT 0,
  released_at BIGINT NOT NULL
);

CREATE TABLE event_rewards (
  id $ID,
  user_id BIGINT NOT NULL REFERENCES users(id),
  type BIGINT NOT NULL,
  rank BIGINT NOT NULL,
  score DOUBLE PRECISION NOT NULL DEFAULT 0,
  extra_data TEXT NOT NULL DEFAULT '',
  coin BIGINT NOT NULL DEFAULT 0,
  xp BIGINT NOT NULL DEFAULT 0,
  reward_score DOUBLE PRECISION NOT NULL DEFAULT 0,
  sundry TEXT NOT NULL DEFAULT '',
  medal_game BIGINT,
  medal_total BIGINT,
  medal_url TEXT,
  delivered BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE INDEX event_rewards_user ON event_rewards(user_id, delivered);

CREATE TABLE medals (
  id $ID,
  user_id BIGINT NOT NULL REFERENCES users(id),
  game BIGINT NOT NULL,
  total BIGINT NOT NULL,
  medal_url TEXT NOT NULL DEFAULT '',
  extra_data TEXT NOT NULL DEFAULT ''
);
CREATE INDEX medals_user ON medals(user_id);

CREATE TABLE analytics (
  user_id BIGINT NOT NULL REFERENCES users(id),
  name TEXT NOT NULL,
  total DOUBLE PRECISION NOT NULL DEFAULT 0,
  times BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, name)
)
)SQL",
                                                                    nullptr});

// The index made with the table sorts by subject first and by time only within one subject, which
// suits counting one subject's recent failures but not picking rows by age across all subjects.
// This one is ordered by time alone, so a condition such as at < 5000 becomes a single range
// instead of a scan of the table. It needs login_failures to exist, so its number must stay above
// that of the step creating the table.
[[maybe_unused]] const bool failures_by_time = register_migration(
    {3, "login failures by time", "CREATE INDEX login_failures_at ON login_failures(at)", nullptr});

// Rate-limit events of every kind (failed log-ins, guests per address, codes per
// number, prizes per inviter), and the stored replies of requests sent with an
// idempotency key.
[[maybe_unused]] const bool limits_and_replies =
    register_migration({4, "limit events and stored replies", R"SQL(
CREATE TABLE limit_events (
  id $ID,
  subject TEXT NOT NULL,
  at BIGINT NOT NULL
);
CREATE INDEX limit_events_subject ON limit_events(subject, at);
CREATE INDEX limit_events_at ON limit_events(at);
CREATE TABLE stored_replies (
  user_id BIGINT NOT NULL,
  idem_key TEXT NOT NULL,
  route TEXT NOT NULL,
  status BIGINT NOT NULL,
  body TEXT NOT NULL,
  content_type TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (user_id, idem_key)
);
CREATE INDEX stored_replies_created ON stored_replies(created_at);
ALTER TABLE users ADD COLUMN temp_session TEXT
)SQL",
                        nullptr});

}  // namespace
}  // namespace norvane::server
