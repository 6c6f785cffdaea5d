#pragma once
// The creation steps send their requests through the relay session under this name.
#include "relay/relay_session.h"

using RelayConnection = RelaySession;
