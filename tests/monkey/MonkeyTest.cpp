// The random user on the real window: a fixed seed that always runs the same
// actions, a fresh seed each run (printed; VELTOR_MONKEY_SEED chooses it),
// and the runs by hand of scripts/monkey. A failure prints the seed and the
// list, then the shortest list that still fails the same way.

#include "tests/monkey/Monkey.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

using namespace veltor::test::monkey;

namespace {

uint64_t SeedFromEnvironment(uint64_t fallback) {
    bool ok = false;
    const uint64_t seed = qEnvironmentVariable("VELTOR_MONKEY_SEED").toULongLong(&ok);
    return ok ? seed : fallback;
}

int IntFromEnvironment(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok ? v : fallback;
}

void Say(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QString Summary(const Outcome& o, uint64_t seed, double seconds) {
    QString text =
        QStringLiteral("monkey: seed %1: %2 actions in %3 s; %4 posts, %5 deletes, "
                       "%6 course marks, %7 commits checked, %8 refusals shown; second "
                       "program %9 commits, %10 refused; %11 imports wrote %12 students; "
                       "%13 restarts, %14 errors while the connection was gone (at most "
                       "%15 after one)")
            .arg(seed)
            .arg(o.performed)
            .arg(seconds, 0, 'f', 1)
            .arg(o.posts)
            .arg(o.deletes)
            .arg(o.marks)
            .arg(o.commits)
            .arg(o.refusals)
            .arg(o.otherCommits)
            .arg(o.otherRefusals)
            .arg(o.imports)
            .arg(o.importedRows)
            .arg(o.restarts)
            .arg(o.lostErrors)
            .arg(o.mostLostErrors);
    text += QStringLiteral("; %1 conflicts asked (%2 kept mine, %3 took theirs, %4 cancelled, %5 "
                           "copied first)")
                .arg(o.conflicts)
                .arg(o.conflictKept)
                .arg(o.conflictTaken)
                .arg(o.conflictCancelled)
                .arg(o.conflictCopies);
    if (qEnvironmentVariable("VELTOR_MONKEY_VERBOSE") == QStringLiteral("1"))
        for (const auto& [refusal, count] : o.refusalTexts)
            text += QStringLiteral("\n  %1 x %2").arg(count).arg(refusal);
    return text;
}

// Prints the shortest list that still fails the way the outcome did.
void ShrinkAndReport(const Outcome& o) {
    const int budget = IntFromEnvironment("VELTOR_MONKEY_SHRINK_SECONDS", 60);
    if (budget <= 0)
        return;
    const ActionList shortest =
        Shrink(o.done, o.category, budget, [](const QString& line) { Say("monkey: " + line); });
    Say(QStringLiteral("monkey: the shortest list found (%1 actions) for \"%2\":\n%3")
            .arg(shortest.size())
            .arg(o.category, ToText(shortest)));
}

// Runs, and on a failure prints the list and its shrunk form.
void RunAndReport(const RunOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    Say(QStringLiteral("monkey: seed %1, %2 actions%3")
            .arg(options.seed)
            .arg(options.actions)
            .arg(options.other ? QStringLiteral(", with the second program") : QString()));
    const Outcome o = Generate(options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Say(Summary(o, options.seed, seconds));
    if (!o.failed)
        return;
    ADD_FAILURE() << Report(o, options.seed).toStdString();
    ShrinkAndReport(o);
}

TEST(Monkey, FixedSeedFiveHundredActions) {
    RunOptions options;
    options.seed = 20261211;
    options.actions = 500;
    RunAndReport(options);
}

TEST(Monkey, FreshSeedTwoThousandActionsWithTheSecondProgram) {
    RunOptions options;
    options.seed = SeedFromEnvironment(QRandomGenerator::system()->generate64() % 1000000000);
    options.actions = 2000;
    options.other = true;
    RunAndReport(options);
}

// scripts/monkey: VELTOR_MONKEY_ACTIONS actions from VELTOR_MONKEY_SEED,
// with the second program when VELTOR_MONKEY_OTHER=1; or the list in the file
// VELTOR_MONKEY_REPLAY, run exactly.
TEST(Monkey, ByHand) {
    const QString replay = qEnvironmentVariable("VELTOR_MONKEY_REPLAY");
    if (!replay.isEmpty()) {
        QFile f(replay);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << replay.toStdString();
        QString error;
        const ActionList list = FromText(QString::fromUtf8(f.readAll()), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const Outcome o = Replay(list);
        Say(Summary(o, 0, 0));
        EXPECT_FALSE(o.failed) << Report(o, 0).toStdString();
        if (o.failed)
            ShrinkAndReport(o);
        return;
    }
    const int actions = IntFromEnvironment("VELTOR_MONKEY_ACTIONS", 0);
    if (actions <= 0)
        GTEST_SKIP() << "set VELTOR_MONKEY_ACTIONS (scripts/monkey N [seed])";
    RunOptions options;
    options.seed = SeedFromEnvironment(QRandomGenerator::system()->generate64() % 1000000000);
    options.actions = actions;
    options.other = qEnvironmentVariable("VELTOR_MONKEY_OTHER") == QStringLiteral("1");
    RunAndReport(options);
}

// Short lists for faults of the kind the monkey finds, each kept as a case:
// the two ways of losing data that hand-written cases once missed. With the
// fault put back, the first ends in "typed row dropped" (the master's move
// closed the student's typed row), the second in "database differs after
// commit" (the colleague's first name written back with the old one). The
// later ones are what the monkey found itself (docs/reliability.md); the last
// pins that a row deleted while its key is being retyped is the row the user
// was on, by the key it was stored with.
struct ShortList {
    const char* name;
    const char* actions;
};

void PrintTo(const ShortList& p, std::ostream* os) {
    *os << p.name;
}

class MonkeyShortLists : public testing::TestWithParam<ShortList> {};

TEST_P(MonkeyShortLists, RunCleanly) {
    QString error;
    const ActionList list = FromText(QString::fromUtf8(GetParam().actions), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const Outcome o = Replay(list);
    EXPECT_FALSE(o.failed) << Report(o, 0).toStdString();
    EXPECT_GE(o.posts + o.deletes + o.restarts, 1)
        << "the list must reach a post, a delete or a restart";
}

INSTANTIATE_TEST_SUITE_P(
    Monkey, MonkeyShortLists,
    testing::Values(ShortList{"DetailRowTypedWhenTheMasterMoves", "type 1 1 ленва\nkey 0 Down\n"},
                    ShortList{"ColleaguesCommittedColumnBesideMyEdit",
                              "other update STUDENT 1 IMYA Інше\ntype 1 1 Нова\nnav 1 Post\n"
                              "view 1\n"},
                    ShortList{"StudentTypedUnderAnUntouchedNewFaculty",
                              "ctrldel 1 cancel\nnav 0 Insert\nkey 1 Tab\ntype 1 0 5\n"
                              "key 0 CtrlHome\n"},
                    ShortList{"StudentStillInTheCellEditorUnderANewFaculty",
                              "view 0\nctrldel 1 cancel\nnav 0 Insert\ntype 1 5 заіс укук-\n"
                              "key 1 Tab\nkey 1 Up\nkey 1 Enter\ntype 1 1 5\nkey 0 CtrlHome\n"},
                    ShortList{"TestRefusedWhileItsNewDisciplineIsStored",
                              "view 1\nnav 2 Insert\nnav 3 Insert\ntype 3 2 Straße\n"
                              "nav 2 Post\n"},
                    ShortList{"StudentTypedUnderANewFacultyLeftWithAnArrowKey",
                              "type 1 2 фі0\nnav 0 Insert\ntype 1 2 тоич-о Анва\nkey 0 Down\n"},
                    ShortList{"TestDeletedWhileItsNumberIsRetyped",
                              "view 1\nkey 3 PageDown\nnav 3 Edit\ntype 3 0 1\nkey 3 BackTab\n"
                              "ctrldel 3 ok\nview 0\n"},
                    ShortList{"CourseClickedFromAnUntouchedNewDiscipline",
                              "type 0 1 Inх\nview 1\noptions\nnav 2 Insert\ncourse 0\nview 0\n"},
                    // Typed text, then a press in the title row: a column
                    // dragged, a title clicked. The press wrote nothing and
                    // the relayout put the field's text back in the editor.
                    ShortList{"TypedTextThenAColumnDragged", "type 1 3 Нітоin\nmovecol 1 1 2\n"},
                    ShortList{"TypedTextThenATitleClicked", "view 1\ntype 2 1 Нова\ntitle 2 2\n"},
                    // The press on the list refuses the test left with "1.5"
                    // in its number; the Space after it still unmarks.
                    ShortList{"CourseMarkedAfterAnotherRowWasRefused",
                              "type 0 1 Коши6€1\ntype 0 0 8\nview 1\noptions\nnav 3 Edit\n"
                              "type 3 0 1.5\ncourse 0\nnav 3 Cancel\nview 0\n"},
                    // A discipline's name still in the cell editor when the
                    // server restarts: the switch's post found the connection
                    // gone and failed (the first switch always showed an
                    // error), and the course lists' reader was left half open
                    // by it, refusing every later read with "Can't change
                    // SelectSQL".
                    ShortList{"TypedDisciplineThenTheServerRestarts",
                              "view 1\ntype 2 1 stoьо\nrestart\nview 1\n"},
                    // A new faculty typed after a restart, posted by the
                    // switch on a new attachment: the grid's refresh after the
                    // post fetched from the cursor the lost connection took
                    // ("Can't fetch next record ... dataset closed").
                    ShortList{"NewFacultyTypedAcrossARestart",
                              "view 0\nrestart\nother insert FAKULTET 1000023 іяль8|заєв69\n"
                              "nav 0 Insert\ntype 0 2 Янхук\n"},
                    // The results count's attachment, kept between counts,
                    // went with the restart: the switch back to the results
                    // showed "Error reading data from the connection" instead
                    // of attaching it again.
                    ShortList{"ResultsCountedAcrossARestart",
                              "view 2\nfilter 0 0 | \nrestart\nview 2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
