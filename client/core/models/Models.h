#pragma once
// Every wire record, for callers that want them all.
#include "client/core/models/Avatars.h"
#include "client/core/models/Config.h"
#include "client/core/models/Events.h"
#include "client/core/models/Generic.h"
#include "client/core/models/Matches.h"
#include "client/core/models/MiniGames.h"
#include "client/core/models/Store.h"
#include "client/core/models/Users.h"
