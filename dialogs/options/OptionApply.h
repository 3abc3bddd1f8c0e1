#pragma once
// The apply callback of the display and Options pages: called from OnApply with the page's
// user data and the edited record; its answer is OnApply's.
class GPreferences;

using PrefApplyCallback = int (*)(void* user, GPreferences* record);
