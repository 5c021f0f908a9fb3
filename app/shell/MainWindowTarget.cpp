/*
 * Defines the registry pointer and the default frame, which is the window's current frameGeometry.
 */
#include "app/shell/MainWindowTarget.h"

#include <QWidget>

TMainWindowTarget* main_window_target = nullptr;

QRect TMainWindowTarget::ShownFrame() {
    return Window().frameGeometry();
}
