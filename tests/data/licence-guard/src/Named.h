// SPDX-License-Identifier: GPL-3.0-or-later
// A file that names its licence in time: the guard must pass it.
