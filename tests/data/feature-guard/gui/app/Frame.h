// SPDX-License-Identifier: GPL-3.0-or-later
// The application folder may include every feature folder.
#pragma once
#include "gui/burn/Reaching.h"
#include "../definition/Window.h"
