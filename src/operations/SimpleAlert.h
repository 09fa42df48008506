#pragma once

// simpleAlert() serves every window library; it lives with the services.
#include "services/SimpleAlert.h"
