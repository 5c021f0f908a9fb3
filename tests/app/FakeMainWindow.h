/*
 * Provides a main-window target that registers itself in main_window_target for its lifetime, and
 * a gtest fixture that points program_folder at a temporary folder, makes its language folder and
 * a real options dialog, and wires that dialog to the fake window through wire_settings. Members
 * are built in declaration order, so folder, dialogs and main exist before options and wiring use
 * them.
 */
#pragma once
// A stand-in main window for the settings routines' tests, with the program
// folder and the options dialog the routines work on, wired as the shell
// wires its own windows.

#include "app/shell/MainWindowTarget.h"
#include "app/shell/settings_link.h"
#include "fib/pFIBDatabase.h"
#include "settings/Language.h"
#include "settings/ProgramState.h"
#include "settings/options_unit.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempProgramFolder.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace veltor::test {

class FakeMainWindow : public QWidget, public TMainWindowTarget {
public:
    FakeMainWindow() {
        database.SetName("DataBase");
        main_window_target = this;
    }
    ~FakeMainWindow() override { main_window_target = nullptr; }

    QWidget& Window() override { return *this; }
    // centred starts true, and only this call clears it, so a test can tell whether the designed
    // position was asked for.
    void UseDesignedPosition() override { centred = false; }
    TFIBDatabase& Connection() override { return database; }
    void TranslateCaptions() override {
        setWindowTitle(translate("_MAIN_FORM_") + main_caption_suffix());
    }

    bool centred = true;
    TpFIBDatabase database;
};

class SettingsFixture : public testing::Test {
protected:
    SettingsFixture() {
        program_folder = folder.Path();
        current_language.clear();
        QDir().mkdir(language_folder());
        options_frm = options.get();
    }
    ~SettingsFixture() override {
        // The registrations are dropped first, while the dialog they refer to still exists.
        wiring.clear();
        options.reset();
        program_folder.clear();
        current_language.clear();
    }

    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    FakeMainWindow main;
    std::unique_ptr<Toptions_frm> options = std::make_unique<Toptions_frm>();
    std::vector<TListenerRegistration> wiring = wire_settings(main, *options);
};

} // namespace veltor::test
