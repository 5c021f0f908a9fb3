// What a desktop's task bar reads off the main window on a real X server:
// the icon name it writes on the window's button and the class by which docks
// group the window and find its desktop entry, whose name they show. Each is
// the program's title, while the title bar shows the caption in the language
// chosen.

#include "tests/app/ShellFixture.h"
#include "tests/support/PrintQString.h"

#include "app/shell/settings_link.h"
#include "settings/IniFile.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

using namespace veltor::test;

namespace {

class TaskBar : public ShellFixture {};

// The texts of a property of a window, as xprop reads them from the server.
QStringList WindowProperty(const QWidget& window, const char* name) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QString::fromLatin1(name)});
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
        return {QStringLiteral("xprop failed: ") + QString::fromUtf8(xprop.readAllStandardError())};
    const QString line = QString::fromUtf8(xprop.readAllStandardOutput());
    QStringList texts;
    static const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    for (auto m = quoted.globalMatch(line); m.hasNext();)
        texts << m.next().captured(1);
    return texts;
}

TEST_F(TaskBar, NamesTheProgramByItsTitleWhateverTheCaptionSays) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X server here to read a window's properties from";
    name_application();
    folder.WriteFile("Languages/English.olg", "[WORDS]\n_MAIN_FORM_=Administration\n");
    folder.WriteFile("Languages/Deutsch.olg", "[WORDS]\n_MAIN_FORM_=Verwaltung\n");
    folder.WriteFile("options.ini", "[General]\nLanguage=English\n");
    StartAndShow();

    EXPECT_EQ(WindowProperty(*main_frm, "_NET_WM_ICON_NAME"), QStringList{"Kestrin Veltor"});
    const QStringList windowClass = WindowProperty(*main_frm, "WM_CLASS");
    ASSERT_EQ(windowClass.size(), 2) << windowClass.join(", ").toStdString();
    EXPECT_EQ(windowClass[1], "Kestrin Veltor");
    EXPECT_EQ(WindowProperty(*main_frm, "_NET_WM_NAME"), QStringList{main_frm->windowTitle()});
    EXPECT_TRUE(main_frm->windowTitle().startsWith("Administration"));

    // The desktop entry that docks match to that class names the program
    // by the same title.
    const TIniFile entry(SourceDir() + "/packaging/org.veltor.admin.desktop");
    EXPECT_EQ(entry.ReadString("Desktop Entry", "StartupWMClass", QString()), windowClass[1]);
    EXPECT_EQ(entry.ReadString("Desktop Entry", "Name", QString()), "Kestrin Veltor");

    apply_language("Deutsch");
    QCoreApplication::processEvents();
    EXPECT_TRUE(main_frm->windowTitle().startsWith("Verwaltung"));
    EXPECT_EQ(WindowProperty(*main_frm, "_NET_WM_NAME"), QStringList{main_frm->windowTitle()});
    EXPECT_EQ(WindowProperty(*main_frm, "_NET_WM_ICON_NAME"), QStringList{"Kestrin Veltor"});
}

} // namespace
