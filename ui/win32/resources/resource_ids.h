#pragma once

// Identifiers shared by zephrant.rc and the code that loads its resources.
// Plain macros: the resource compiler reads this file too.

#define IDI_ZEPHRANT 1
