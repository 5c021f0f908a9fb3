#include "app/shell/MainWindowTarget.h"

TMainWindowTarget* main_window_target = nullptr;
