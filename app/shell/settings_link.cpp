/*
 * Carries the settings file's contents to the options dialog, the main window's position and the
 * database connection, and back from the dialog and the window when saving. load_settings reads
 * the file and fans it out, save_settings gathers the dialog's fields and the window's position,
 * and apply_language records a language and retranslates captions. wire_settings points the
 * dialog's callbacks at these routines and registers caption translators. load_settings needs
 * options_frm to exist.
 */
#include "app/shell/settings_link.h"

#include "app/shell/MainWindowTarget.h"
#include "fib/FIBDatabase.h"
#include "settings/Language.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "settings/options_unit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace {

void show_in_dialog(const TSettings& s, Toptions_frm& options) {
    options.save_forms_position->setChecked(s.save_forms_position);
    options.db_dbname_e->setText(s.db_name);
    options.db_username_e->setText(s.user_name);
    options.db_password_e->setText(s.password);
}

// The designed position comes first, and each saved coordinate then replaces only its own axis:
// with x saved and y absent, the window moves to x and keeps its designed y.
void place_window(const TSettings& s, TMainWindowTarget& main) {
    main.UseDesignedPosition();
    QWidget& window = main.Window();
    if (s.x)
        window.move(*s.x, window.y());
    if (s.y)
        window.move(window.x(), *s.y);
}

// The connection takes the settings; the returned value holds them as the
// connection keeps them after setting, which is what the dialog shows.
TSettings give_connection(TSettings s, TFIBDatabase& db) {
    // Each value is read back after it is set, so the dialog shows what the connection actually
    // kept.
    db.SetDBName(s.db_name);
    s.db_name = db.DBName();
    db.ConnectParams().SetUserName(s.user_name);
    s.user_name = db.ConnectParams().UserName();
    db.ConnectParams().SetPassword(s.password);
    s.password = db.ConnectParams().Password();
    return s;
}

} // namespace

void load_settings() {
    TSettings s = TSettings::Load(options_file_name());
    if (s.save_forms_position && main_window_target)
        place_window(s, *main_window_target);
    // The language is only recorded here; it is applied later through apply_language.
    current_language = s.language;
    s = give_connection(s, main_window_target->Connection());
    show_in_dialog(s, *options_frm);
}

void set_default_settings() {
    // Applying first lets the defaults carry the system language taken as current.
    apply_language(system_language_name());
    TSettings s = TSettings::Defaults();
    s.language = current_language;
    show_in_dialog(s, *options_frm);
}

void save_settings() {
    const Toptions_frm& options = *options_frm;
    const QWidget* window = main_window_target ? &main_window_target->Window() : nullptr;
    TSettings s;
    s.language = current_language;
    // Without a main window the position is saved as 0, 0.
    s.x = window ? window->x() : 0;
    s.y = window ? window->y() : 0;
    s.save_forms_position = options.save_forms_position->isChecked();
    s.db_name = options.db_dbname_e->text();
    s.user_name = options.db_username_e->text();
    s.password = options.db_password_e->text();
    s.Save(options_file_name());
}

void apply_language(const QString& name) {
    if (!use_language(name))
        return;
    if (options_frm)
        options_frm->SetLanguageText(current_language);
    translate_captions();
}

std::vector<TListenerRegistration> wire_settings(TMainWindowTarget& main, Toptions_frm& options) {
    options.SaveSettings = [] { save_settings(); };
    options.ApplyLanguage = [](const QString& name) { apply_language(name); };
    // A dialog shown before the main window (after a failed connection) is
    // centred where the main window will stand, not over the corner where an
    // unshown window waits.
    QPointer<QWidget> window = &main.Window();
    // The QPointer yields an empty frame once the main window is destroyed.
    options.CentreOver([window, &main] { return window ? main.ShownFrame() : QRect(); });
    std::vector<TListenerRegistration> registrations;
    registrations.push_back(caption_targets().Add([&main] { main.TranslateCaptions(); }));
    registrations.push_back(caption_targets().Add([&options] { options.TranslateCaptions(); }));
    registrations.push_back(caption_targets().Add([&main] { main.TranslateGridCaptions(); }));
    return registrations;
}
