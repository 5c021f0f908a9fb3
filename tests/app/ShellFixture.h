#pragma once
// The three windows in a temporary program folder, with scripted answers to
// message boxes and replaceable database steps.

#include "app/dialogs/about_unit.h"
#include "app/shell/database_link.h"
#include "app/shell/main_unit.h"
#include "app/shell/startup.h"
#include "controls/DBGrids.h"
#include "fib/pFIBDatabase.h"
#include "settings/IniFile.h"
#include "settings/Language.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "settings/options_unit.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/Soon.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace veltor::test {

class ShellFixture : public testing::Test {
protected:
    ShellFixture() {
        set_program_file(folder.Path() + "veltor-admin");
        set_splash_wait(0);
        current_language.clear();
        steps.connect = [this] { log << "connect"; };
        steps.commit = [this] { log << "commit"; };
        steps.view_switch = [this] { log << "view switch"; };
        create_windows(&steps);
    }
    ~ShellFixture() override {
        destroy_windows();
        set_program_file(QString());
        program_folder.clear();
        current_language.clear();
    }

    // Starts the program as its entry does, up to the event loop, and shows
    // the main window; the start's messages (the missing-language warnings)
    // are forgotten.
    void StartAndShow() {
        run_startup();
        ASSERT_FALSE(program_end_requested()) << dialogs.Texts().join('\n').toStdString();
        dialogs.messages.clear();
        main_frm->show();
        QApplication::setActiveWindow(main_frm);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_frm));
        QCoreApplication::processEvents();
    }

    QStringList LanguageKeys(const QString& language) const {
        return TIniFile(folder.FilePath("Languages/" + language + ".olg")).ReadSection("WORDS");
    }
    QStringList OptionsLines() const {
        return QString::fromUtf8(folder.ReadFile("options.ini")).split('\n', Qt::SkipEmptyParts);
    }

    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TDatabaseLinkSteps steps;
    QStringList log;
};

// The real program, with its own connection and datasets, on a database made
// for the test program.
class ProgramShell : public ShellFixture {
protected:
    explicit ProgramShell(TestDatabase& database) : db(database) {
        main_frm->SetDatabaseLinkSteps(nullptr);
    }
    ~ProgramShell() override {
        if (main_frm && main_frm->isVisible()) {
            dialogs.answers = {TMsgResult::No};
            main_frm->hide();
        }
    }

    // Starts the program in English, as its bundled language file has it.
    void StartInEnglish() {
        folder.WriteFile("Languages/English.olg", EnglishFile());
        folder.WriteFile("options.ini", ProgramOptions(db.ConnectionString(), TestUser(),
                                                       TestPassword(), "English"));
        StartAndShow();
    }

    // The bundled English language file.
    static QByteArray EnglishFile() {
        QFile f(SourceDir() + "/settings/languages/English.olg");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Shows the results view from the menu, as a user would.
    void ShowResultsFromTheMenu() {
        QMenuBar* menus = main_frm->menuBar();
        QTest::mouseClick(menus, Qt::LeftButton, {},
                          menus->actionGeometry(main_frm->show_mnu->menuAction()).center());
        ASSERT_SOON(main_frm->show_mnu->isVisible());
        QTest::mouseClick(main_frm->show_mnu, Qt::LeftButton, {},
                          main_frm->show_mnu->actionGeometry(main_frm->results_mnu).center());
        ASSERT_SOON(main_frm->resultat_grid->isVisible());
    }

    TestDatabase& db;
};

} // namespace veltor::test
