// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture for src/gui/CheckFeatureIncludes.cmake: a feature file that reaches into other
// feature folders in every way it can, beside includes that are allowed.
#include "Reaching.h"
#include "gui/burn/Reaching.h"
#include "gui/common/Shared.h"
#include "core/common/Paths.h"
#include "gui/definition/Window.h"
#include "../definition/Window.h"
#include "gui/app/Frame.h"
#include <QWidget>
