#pragma once

// The state-holder layer in one include.
#include "core/state/async_value.h"
#include "core/state/completer.h"
#include "core/state/container.h"
#include "core/state/state_notifier.h"
#include "core/state/trigger.h"
