// A file whose licence line comes too late: the guard must name it.
//
//
// SPDX-License-Identifier: GPL-3.0-or-later
